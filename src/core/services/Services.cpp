#include "services/Services.h"

#include "services/Appearance.h"
#include "services/DialogPresenter.h"
#include "services/HttpTransport.h"
#include "services/MainQueue.h"
#include "services/MemoryCredentialStore.h"
#include "services/MemoryPreferences.h"
#include "services/SharePresenter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quenzo {

namespace {

struct LightAppearance : Appearance {
    bool systemPrefersDark() const override { return false; }
};

// Until a queue is installed, jobs go through the application's event loop.
struct EventLoopMainQueue : MainQueue {
    // The queued connection makes the job wait for the event loop even when the caller is already
    // on the main thread. With no application object there is no loop to run it, and the job is
    // discarded.
    void post(std::function<void()> job) override {
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
        }
    }
};

// Without a window system every alert ends with its last button.
struct NoDialogs : DialogPresenter {
    int present(const DialogRequest& request) override {
        // Two buttons give 1, the index of the last; an empty list gives -1.
        return static_cast<int>(request.buttons.size()) - 1;
    }
};

struct NoShare : SharePresenter {
    void share(const QString&, QObject*) override {}
};

struct NoHttpTransport : HttpTransport {
    HttpReply post(const HttpRequest&) override {
        return {false, 0, {}, QStringLiteral("No HTTPS client is installed")};
    }
};

struct Registry {
    MemoryPreferences memoryPreferences;
    MemoryCredentialStore memoryCredentials;
    LightAppearance lightAppearance;
    EventLoopMainQueue eventLoopQueue;
    NoDialogs noDialogs;
    NoShare noShare;
    NoHttpTransport noHttpTransport;

    Preferences* preferences = &memoryPreferences;
    CredentialStore* credentials = &memoryCredentials;
    const Appearance* appearance = &lightAppearance;
    MainQueue* mainQueue = &eventLoopQueue;
    DialogPresenter* dialogs = &noDialogs;
    SharePresenter* share = &noShare;
    // Empty until a factory is set; calling an empty std::function throws, so callers must test it
    // first.
    SoundPlayerFactory soundFactory;
    CloudDatabase* cloudDatabase = nullptr;
    HttpTransport* httpTransport = &noHttpTransport;
};

Registry& registry() {
    // Built on first use, and the language makes that construction happen once even when threads
    // race for it.
    static Registry r;
    return r;
}

} // namespace

namespace Services {

Preferences& preferences() { return *registry().preferences; }
CredentialStore& credentials() { return *registry().credentials; }
const Appearance& appearance() { return *registry().appearance; }
MainQueue& mainQueue() { return *registry().mainQueue; }
DialogPresenter& dialogs() { return *registry().dialogs; }
SharePresenter& share() { return *registry().share; }
const SoundPlayerFactory& soundPlayerFactory() { return registry().soundFactory; }
CloudDatabase* cloudDatabase() { return registry().cloudDatabase; }
HttpTransport& httpTransport() { return *registry().httpTransport; }

// Null brings back the built-in store, with the values it held before. The replaced object is not
// deleted; its owner must keep it alive while it is installed.
void setPreferences(Preferences* p) {
    registry().preferences = p ? p : &registry().memoryPreferences;
}
void setCredentials(CredentialStore* c) {
    registry().credentials = c ? c : &registry().memoryCredentials;
}
void setAppearance(const Appearance* a) {
    registry().appearance = a ? a : &registry().lightAppearance;
}
void setMainQueue(MainQueue* q) { registry().mainQueue = q ? q : &registry().eventLoopQueue; }
void setDialogs(DialogPresenter* d) { registry().dialogs = d ? d : &registry().noDialogs; }
void setShare(SharePresenter* s) { registry().share = s ? s : &registry().noShare; }
void setSoundPlayerFactory(SoundPlayerFactory factory) {
    registry().soundFactory = std::move(factory);
}
// Null is stored as it is, which is how an installed database is taken out again.
void setCloudDatabase(CloudDatabase* database) { registry().cloudDatabase = database; }
void setHttpTransport(HttpTransport* t) {
    registry().httpTransport = t ? t : &registry().noHttpTransport;
}

} // namespace Services

} // namespace quenzo
