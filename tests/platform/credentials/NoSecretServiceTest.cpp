// A desktop without a Secret Service: the session bus cannot be reached at all. Each test runs
// in its own process, so pointing the bus address at nothing here touches no other test.

#include "model/TaskManager.h"
#include "platform/SecretServiceCredentialStore.h"
#include "services/MemoryPreferences.h"
#include "services/Services.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

// Registers a real Secret Service store and in-memory preferences with `Services`, so the tests
// can call the store directly or reach it through `tskMgr()`.
class NoSecretService : public testing::Test {
protected:
    void SetUp() override {
        // The members are constructed before `SetUp` runs, so this relies on the store reading the
        // bus address later than in its constructor.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + QDir::homePath() + "/no-such-bus").toLocal8Bit());
        Services::setPreferences(&preferences);
        Services::setCredentials(&store);
    }
    void TearDown() override {
        // `Services` was given the addresses of this fixture's members, so they are taken back
        // before the members are destroyed.
        Services::setCredentials(nullptr);
        Services::setPreferences(nullptr);
    }

    MemoryPreferences preferences;
    SecretServiceCredentialStore store;
};

TEST_F(NoSecretService, StoreAnswersUnavailableAndRefusesChanges) {
    testing::internal::CaptureStdout();
    const CredentialStore::Lookup lookup = store.read(QStringLiteral("twillioSecret"));
    const bool written = store.write(QStringLiteral("twillioSecret"), QStringLiteral("s-3141"));
    const bool removed = store.remove(QStringLiteral("twillioSecret"));
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(lookup.status, CredentialStore::Status::Unavailable);
    EXPECT_FALSE(written);
    EXPECT_FALSE(removed);
    EXPECT_NE(output.find("Credential store: no Secret Service"), std::string::npos) << output;
    // The refused write may log that it failed, but not the value it was given.
    EXPECT_EQ(output.find("s-3141"), std::string::npos) << output;
}

TEST_F(NoSecretService, SettingsReadNothingAndKeepNoPlainCopy) {
    testing::internal::CaptureStdout();
    // With no service to ask, a setting reads as an empty string, both before and after the
    // refused change.
    const QString before = tskMgr().getTwilioSecret();
    const bool stored = tskMgr().setTwilioSecret(QStringLiteral("s-2718"));
    const QString after = tskMgr().getTwilioSecret();
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(before, "");
    EXPECT_FALSE(stored);
    EXPECT_EQ(after, "");
    // A failed write must not fall back to the preferences, where the secret would lie in plain
    // text.
    EXPECT_FALSE(preferences.value(QStringLiteral("twillioSecret")).isValid());
    EXPECT_EQ(output.find("s-2718"), std::string::npos) << output;
}

} // namespace
