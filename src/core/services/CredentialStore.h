#pragma once

#include <QString>

namespace quenzo {

// The secure credential store: password entries named by an account. Safe from any thread.
class CredentialStore {
public:
    enum class Status { Found, NotFound, Unavailable };
    struct Lookup {
        Status status = Status::NotFound;
        QString secret;
    };

    virtual ~CredentialStore() = default;
    virtual Lookup read(const QString& account) const = 0;
    // Creates the entry or replaces its password; false when the store refused.
    virtual bool write(const QString& account, const QString& secret) = 0;
    // Removes the entry; true also when there was none, false when the store refused.
    virtual bool remove(const QString& account) = 0;
};

} // namespace quenzo
