// The desktop's colour scheme from a small stand-in for the desktop portal, registered under the
// portal's own name on the private test bus. It answers from a thread of its own, as a separate
// process would, and over a connection of its own.

#include "platform/PortalAppearance.h"
#include "PrivateBus.h"
#include "model/TaskManager.h"
#include "services/MemoryPreferences.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quenzo;

namespace {

const QString appearanceNs = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
    bool wrapTwice = true; // as the real portal answers Read
    int replyDelayMs = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace != appearanceNs || key != colorScheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        const QVariant inner = QVariant::fromValue(scheme);
        const QDBusVariant answer(wrapTwice ? QVariant::fromValue(QDBusVariant(inner)) : inner);
        if (replyDelayMs > 0) {
            setDelayedReply(true);
            const QDBusMessage reply = message().createReply(QVariant::fromValue(answer));
            QTimer::singleShot(replyDelayMs, this,
                               [bus = connection(), reply] { bus.send(reply); });
        }
        return answer;
    }

Q_SIGNALS:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

// The stand-in portal: its object in a thread of its own, its name on a connection of its own.
class PortalService {
public:
    PortalService()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("quenzo-fake-portal"))) {
        portal_.moveToThread(&thread_);
        thread_.start();
    }
    ~PortalService() {
        stop();
        // Back to this thread, so that its end is not relayed from a thread that has stopped.
        QThread* here = QThread::currentThread();
        inPortalThread([&] { portal_.moveToThread(here); });
        thread_.quit();
        thread_.wait();
    }

    FakePortal& portal() { return portal_; }

    // Registration adds children to the portal object, so it happens in the portal's thread.
    bool start() {
        bool ok = false;
        inPortalThread([&] {
            ok = bus_.registerObject(PortalAppearance::path, &portal_,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllSignals) &&
                 bus_.registerService(PortalAppearance::service);
        });
        return ok;
    }

    void stop() {
        inPortalThread([&] {
            bus_.unregisterService(PortalAppearance::service);
            bus_.unregisterObject(PortalAppearance::path);
        });
    }

    template <typename Job> void inPortalThread(Job job) {
        QMetaObject::invokeMethod(&portal_, job, Qt::BlockingQueuedConnection);
    }

    // Emits SettingChanged from the portal's own thread.
    void change(const QString& nameSpace, const QString& key, uint value) {
        inPortalThread([&] {
            Q_EMIT portal_.SettingChanged(nameSpace, key, QDBusVariant(QVariant::fromValue(value)));
        });
    }

private:
    QDBusConnection bus_;
    QThread thread_;
    FakePortal portal_;
};

class DesktopAppearance : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::onPrivateTestBus());
        NotificationCenter::defaultCenter().addObserver(
            Notification::appearanceChanged, nullptr, [this] {
                darkAtEachPost.push_back(appearance ? appearance->systemPrefersDark() : false);
            });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeAllObservers();
        Services::setAppearance(nullptr);
        Services::setPreferences(nullptr);
    }

    // As in the application, whose event loop runs by the time the desktop changes its scheme:
    // QtDBus holds back the session bus's messages until the event loop first runs, and may
    // then deliver some out of order.
    void startAppearance() {
        appearance = std::make_unique<PortalAppearance>();
        QTest::qWait(100);
    }

    bool waitForPosts(size_t count, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return darkAtEachPost.size() >= count; }, timeoutMs);
    }

    PortalService service;
    std::unique_ptr<PortalAppearance> appearance;
    std::vector<bool> darkAtEachPost;
};

TEST_F(DesktopAppearance, WithoutAPortalTheDesktopIsLight) {
    appearance = std::make_unique<PortalAppearance>();
    EXPECT_FALSE(appearance->systemPrefersDark());
    QTest::qWait(50);
    EXPECT_TRUE(darkAtEachPost.empty());
}

TEST_F(DesktopAppearance, TheSchemeAtStartDecides) {
    struct Case {
        uint scheme;
        bool wrapTwice;
        bool dark;
    };
    // 0 no preference, 1 prefers dark, 2 prefers light; some portals wrap the value only once.
    const Case cases[] = {
        {0, true, false}, {1, true, true}, {2, true, false}, {1, false, true}, {7, true, false}};
    ASSERT_TRUE(service.start());
    for (const Case& c : cases) {
        service.inPortalThread([&] {
            service.portal().scheme = c.scheme;
            service.portal().wrapTwice = c.wrapTwice;
        });
        appearance = std::make_unique<PortalAppearance>();
        EXPECT_EQ(appearance->systemPrefersDark(), c.dark)
            << "scheme " << c.scheme << (c.wrapTwice ? " wrapped twice" : " wrapped once");
    }
    QTest::qWait(50);
    EXPECT_TRUE(darkAtEachPost.empty()) << "reading at start is no change";
}

TEST_F(DesktopAppearance, OnlyRealChangesAreAnnouncedAndAfterTheValueChanged) {
    ASSERT_TRUE(service.start());
    startAppearance();
    ASSERT_FALSE(appearance->systemPrefersDark());

    service.change(appearanceNs, colorScheme, 1); // light to dark
    service.change(appearanceNs, colorScheme, 1); // still dark
    service.change(QStringLiteral("org.gnome.desktop.interface"), colorScheme, 0);
    service.change(appearanceNs, QStringLiteral("accent-color"), 0); // another setting
    service.change(appearanceNs, colorScheme, 2);                    // dark to light
    service.change(appearanceNs, colorScheme, 0);                    // still light
    service.change(appearanceNs, colorScheme, 1);                    // light to dark

    ASSERT_TRUE(waitForPosts(3));
    QTest::qWait(50);
    EXPECT_EQ(darkAtEachPost, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(appearance->systemPrefersDark());
}

TEST_F(DesktopAppearance, APortalThatStartsLaterIsFollowed) {
    startAppearance();
    ASSERT_FALSE(appearance->systemPrefersDark());

    ASSERT_TRUE(service.start());
    service.change(appearanceNs, colorScheme, 1);

    ASSERT_TRUE(waitForPosts(1));
    EXPECT_EQ(darkAtEachPost, (std::vector<bool>{true}));
}

TEST_F(DesktopAppearance, ASlowPortalsLateAnswerCountsAsAChange) {
    service.inPortalThread([&] {
        service.portal().scheme = 1;
        service.portal().replyDelayMs = 1300;
    });
    ASSERT_TRUE(service.start());

    appearance = std::make_unique<PortalAppearance>();
    EXPECT_FALSE(appearance->systemPrefersDark()) << "light until the portal answers";

    ASSERT_TRUE(waitForPosts(1, 8000));
    EXPECT_EQ(darkAtEachPost, (std::vector<bool>{true}));
}

TEST_F(DesktopAppearance, TaskManagerAsksThePortalWhenTheAppPreferenceIsSilent) {
    MemoryPreferences preferences;
    Services::setPreferences(&preferences);
    ASSERT_TRUE(service.start());
    service.inPortalThread([&] { service.portal().scheme = 1; });
    appearance = std::make_unique<PortalAppearance>();
    Services::setAppearance(appearance.get());

    EXPECT_TRUE(tskMgr().inDarkMode());
    preferences.setValue(TaskManager::appearanceKey, QStringLiteral("Light"));
    EXPECT_FALSE(tskMgr().inDarkMode());
}

} // namespace

#include "PortalAppearanceTest.moc"
