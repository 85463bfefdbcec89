#pragma once

#include "services/Appearance.h"

#include <QDBusConnection>
#include <QObject>
#include <atomic>

class QDBusVariant;

namespace quenzo {

// The desktop's colour scheme from the desktop portal (org.freedesktop.appearance
// "color-scheme", 1 = prefers dark). The value is read once and then kept up to date from the
// portal's SettingChanged signal, so asking costs no D-Bus round trip and is safe from any
// thread. A real change between light and dark posts Notification::appearanceChanged on the
// main thread, after the kept value has changed. Without a portal the desktop counts as light.
// Make it on the main thread.
class PortalAppearance : public QObject, public Appearance {
    Q_OBJECT
public:
    explicit PortalAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);

    bool systemPrefersDark() const override;

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void apply(const QVariant& colorScheme);

    QDBusConnection bus_;
    std::atomic<bool> dark_{false};
};

} // namespace quenzo
