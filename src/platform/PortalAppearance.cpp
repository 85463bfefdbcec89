#include "PortalAppearance.h"

#include "services/Diagnostics.h"
#include "services/MainQueue.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QThread>

namespace quenzo {

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// Long enough for a running portal, short enough not to hold up the start for long.
constexpr int readTimeoutMs = 1000;

// Read answers a variant holding the value; portals wrap it once more.
QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

bool prefersDark(const QVariant& colorScheme) {
    bool ok = false;
    const uint scheme = colorScheme.toUInt(&ok);
    return ok && scheme == 1;
}

void announce() {
    auto post = [] { NotificationCenter::defaultCenter().post(Notification::appearanceChanged); };
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        post();
    } else {
        Services::mainQueue().post(post);
    }
}

} // namespace

PortalAppearance::PortalAppearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , bus_(bus) {
    if (!bus_.isConnected()) {
        diag(QStringLiteral("Appearance: no session bus, light"));
        return;
    }
    // Listen first, so that no change between the read and the subscription is missed. QtDBus
    // finds the slot's argument types by name, so QDBusVariant's must be known by then.
    qRegisterMetaType<QDBusVariant>();
    // clang-format off
    const bool listening = bus_.connect(service, path, interface, QStringLiteral("SettingChanged"),
        this, SLOT(onSettingChanged(QString,QString,QDBusVariant)));
    // clang-format on
    if (!listening) {
        diag(QStringLiteral("Appearance: cannot follow the desktop portal: %1")
                 .arg(bus_.lastError().message()));
    }

    QDBusMessage read =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    const QDBusMessage reply = bus_.call(read, QDBus::Block, readTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        dark_ = prefersDark(unwrap(reply.arguments().value(0)));
        return;
    }
    diag(QStringLiteral("Appearance: desktop portal not available: %1").arg(reply.errorMessage()));
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
        return;
    }
    // A portal that is still starting answers later; its answer counts as a change.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusMessage late = finished->reply();
                if (late.type() == QDBusMessage::ReplyMessage) {
                    apply(unwrap(late.arguments().value(0)));
                }
                finished->deleteLater();
            });
}

bool PortalAppearance::systemPrefersDark() const {
    return dark_.load();
}

void PortalAppearance::onSettingChanged(const QString& nameSpace, const QString& key,
                                        const QDBusVariant& value) {
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        apply(unwrap(value.variant()));
    }
}

void PortalAppearance::apply(const QVariant& colorScheme) {
    const bool dark = prefersDark(colorScheme);
    if (dark_.exchange(dark) != dark) {
        announce();
    }
}

} // namespace quenzo
