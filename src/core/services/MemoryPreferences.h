#pragma once

#include "services/Preferences.h"

#include <QHash>
#include <mutex>

namespace quenzo {

// Preferences held in memory only: the default until the application installs its store, and
// the store of tests that need no file.
class MemoryPreferences : public Preferences {
public:
    QVariant value(const QString& key) const override {
        std::lock_guard lock(mutex_);
        return values_.value(key);
    }
    void setValue(const QString& key, const QVariant& value) override {
        std::lock_guard lock(mutex_);
        values_.insert(key, value);
    }
    void remove(const QString& key) override {
        std::lock_guard lock(mutex_);
        values_.remove(key);
    }

private:
    mutable std::mutex mutex_;
    QHash<QString, QVariant> values_;
};

} // namespace quenzo
