/*
 * Passes each preference call to a short-lived QSettings object; objects with the same names see
 * each other's changes within the process.
 */
#include "QSettingsPreferences.h"

#include <QSettings>

namespace quenzo {


QVariant QSettingsPreferences::value(const QString& key) const {
    QSettings s(QStringLiteral("Quenzo"), QStringLiteral("Quenzo"));
    return s.value(key);
}

void QSettingsPreferences::setValue(const QString& key, const QVariant& value) {
    QSettings s(QStringLiteral("Quenzo"), QStringLiteral("Quenzo"));
    s.setValue(key, value);
}

void QSettingsPreferences::remove(const QString& key) {
    QSettings s(QStringLiteral("Quenzo"), QStringLiteral("Quenzo"));
    // QSettings also removes the keys below this one.
    s.remove(key);
}

} // namespace quenzo
