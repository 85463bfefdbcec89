#pragma once

#include <QString>
#include <QVariant>

namespace quenzo {

// The per-user preferences store. Implementations must be safe to use from several threads at
// once: settings are read by background jobs and cloud completions as well as the main thread.
class Preferences {
public:
    virtual ~Preferences() = default;
    // The stored value, or an invalid QVariant when none is stored.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

} // namespace quenzo
