#pragma once

#include "services/Preferences.h"

namespace quenzo {

// The preferences in QSettings (organisation and application "Quenzo"). Each call uses its own
// QSettings object, so background jobs may read settings while the main thread writes them.
class QSettingsPreferences : public Preferences {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
};

} // namespace quenzo
