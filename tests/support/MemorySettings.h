#pragma once

#include "services/MemoryCredentialStore.h"
#include "services/MemoryPreferences.h"
#include "services/Services.h"

namespace quenzo::test {

// Preferences and a credential store in memory (no QSettings, no keyring), installed for the
// object's lifetime.
struct MemorySettings {
    MemorySettings() {
        Services::setPreferences(&preferences);
        Services::setCredentials(&credentials);
    }
    ~MemorySettings() {
        Services::setPreferences(nullptr);
        Services::setCredentials(nullptr);
    }
    MemorySettings(const MemorySettings&) = delete;
    MemorySettings& operator=(const MemorySettings&) = delete;

    MemoryPreferences preferences;
    MemoryCredentialStore credentials;
};

} // namespace quenzo::test
