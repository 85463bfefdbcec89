#pragma once

#include "services/CredentialStore.h"

#include <mutex>

namespace quenzo {

// The credential store over the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret. Entries carry the schema "org.quenzo.Gateway" with the attributes application
// "Quenzo" and account <account>, and live in one collection, the default one unless another
// alias is given. Safe from any thread: calls are serialised.
class SecretServiceCredentialStore : public CredentialStore {
public:
    explicit SecretServiceCredentialStore(
        const QString& collectionAlias = QStringLiteral("default"));

    Lookup read(const QString& account) const override;
    bool write(const QString& account, const QString& secret) override;
    bool remove(const QString& account) override;

    static inline const QString schemaName = QStringLiteral("org.quenzo.Gateway");
    static inline const QString applicationName = QStringLiteral("Quenzo");

private:
    QString alias_;
    mutable std::mutex mutex_;
};

} // namespace quenzo
