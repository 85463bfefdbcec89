#pragma once

#include "services/CredentialStore.h"

#include <QHash>
#include <mutex>

namespace quenzo {

// A credential store in memory, for tests. `available` false makes it refuse like a store with
// no Secret Service behind it.
class MemoryCredentialStore : public CredentialStore {
public:
    Lookup read(const QString& account) const override {
        std::lock_guard lock(mutex_);
        if (!available) {
            return {Status::Unavailable, {}};
        }
        auto it = entries_.constFind(account);
        if (it == entries_.constEnd()) {
            return {Status::NotFound, {}};
        }
        return {Status::Found, *it};
    }
    bool write(const QString& account, const QString& secret) override {
        std::lock_guard lock(mutex_);
        if (!available) {
            return false;
        }
        entries_.insert(account, secret);
        return true;
    }
    bool remove(const QString& account) override {
        std::lock_guard lock(mutex_);
        if (!available) {
            return false;
        }
        entries_.remove(account);
        return true;
    }

    bool available = true;

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> entries_;
};

} // namespace quenzo
