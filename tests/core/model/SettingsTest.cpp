/*
 * Tests that the manager's messaging settings are written to and read from the preference store,
 * while the secret lives in a separate credential store. A secret still found as plain text in the
 * preferences is moved on reading: it goes into the credential store, and the plain copy is
 * removed once the store has accepted it. The tests clear the available flag of the in-memory
 * credential store to see what happens when it refuses. The fixture registers both stores with the
 * global Services for the length of a test.
 */
#include "QtPrinters.h"
#include "model/TaskManager.h"
#include "services/MemoryCredentialStore.h"
#include "services/MemoryPreferences.h"
#include "services/Services.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

class Settings : public testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&prefs);
        Services::setCredentials(&credentials);
    }
    void TearDown() override {
        Services::setPreferences(nullptr);
        Services::setCredentials(nullptr);
    }

    // Reads the store without going through the manager, so a test can tell a missing entry from
    // one the manager merely reports as empty.
    CredentialStore::Lookup entry() const { return credentials.read("twillioSecret"); }

    MemoryPreferences prefs;
    MemoryCredentialStore credentials;
    TaskManager mgr;
};

} // namespace

TEST_F(Settings, NeverSetReadsAsEmptyFalseAndZero) {
    EXPECT_EQ(mgr.getTwilioSID(), "");
    EXPECT_EQ(mgr.getTwilioSecret(), "");
    EXPECT_EQ(mgr.getTwilioSendingPhoneNo(), "");
    EXPECT_FALSE(mgr.getNotification());
    EXPECT_EQ(mgr.getMessageTitle(), "");
    EXPECT_FALSE(mgr.getOverwrite());
    EXPECT_EQ(mgr.getTestPhoneNo(), "");
    EXPECT_EQ(mgr.getMessageFooter(), "");
    EXPECT_EQ(mgr.getDelay(), 0);
}

TEST_F(Settings, EachSettingLivesUnderItsOwnKey) {
    struct Case {
        const char* key;
        QVariant value;
        std::function<void(TaskManager&)> set;
        std::function<QVariant(const TaskManager&)> get;
    };
    // Each row ties a literal key to its setter and getter. The keys name saved values, so their
    // spelling, twilio in the first and twillio in the others, has to stay or existing settings
    // would no longer be found.
    const QList<Case> cases{
        {"twilioSID", "AC123", [](TaskManager& m) { m.setTwilioSID("AC123"); },
         [](const TaskManager& m) { return QVariant(m.getTwilioSID()); }},
        {"twillioSendingPhoneNo", "+4930123",
         [](TaskManager& m) { m.setTwilioSendingPhoneNo("+4930123"); },
         [](const TaskManager& m) { return QVariant(m.getTwilioSendingPhoneNo()); }},
        {"twillioNotifications", true, [](TaskManager& m) { m.setNotification(true); },
         [](const TaskManager& m) { return QVariant(m.getNotification()); }},
        {"twillioMessageTitle", "Your schedule",
         [](TaskManager& m) { m.setMessageTitle("Your schedule"); },
         [](const TaskManager& m) { return QVariant(m.getMessageTitle()); }},
        {"twillioOverwrite", true, [](TaskManager& m) { m.setOverwrite(true); },
         [](const TaskManager& m) { return QVariant(m.getOverwrite()); }},
        {"twillioTestPhoneNo", "+4930999", [](TaskManager& m) { m.setTestOhoneNo("+4930999"); },
         [](const TaskManager& m) { return QVariant(m.getTestPhoneNo()); }},
        {"twillioMessageFooter", "Thanks", [](TaskManager& m) { m.setMessageFooter("Thanks"); },
         [](const TaskManager& m) { return QVariant(m.getMessageFooter()); }},
        {"twillioDelay", qint64(1500), [](TaskManager& m) { m.setDelay(1500); },
         [](const TaskManager& m) { return QVariant(m.getDelay()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.set(mgr);
        // This check bypasses the getter: a setter and getter that shared a wrong key would still
        // pass the round trip on the next line.
        EXPECT_EQ(prefs.value(c.key), c.value);
        EXPECT_EQ(c.get(mgr), c.value);
    }
    // Nothing but the eight keys was written; the secret is not among them.
    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
}

TEST_F(Settings, EmptyTextIsStoredNotRemoved) {
    mgr.setMessageTitle("Title");
    mgr.setMessageTitle("");
    // A missing key reads as an invalid QVariant, so validity separates a stored empty text from a
    // removed one, which the getter alone cannot show.
    EXPECT_TRUE(prefs.value("twillioMessageTitle").isValid());
    EXPECT_EQ(mgr.getMessageTitle(), "");
}

TEST_F(Settings, KeysAreCaseSensitive) {
    prefs.setValue("TwilioSID", "AC999");
    prefs.setValue("TWILLIODELAY", 20);
    EXPECT_EQ(mgr.getTwilioSID(), "");
    EXPECT_EQ(mgr.getDelay(), 0);
}

TEST_F(Settings, SecretGoesToTheCredentialStoreOnly) {
    // A plain copy left in the preferences has to go when a new secret is set, or the old one
    // would stay there in clear text.
    prefs.setValue("twillioSecret", "old plain copy");
    EXPECT_TRUE(mgr.setTwilioSecret("s3cret"));

    EXPECT_EQ(entry().status, CredentialStore::Status::Found);
    EXPECT_EQ(entry().secret, "s3cret");
    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
    EXPECT_EQ(mgr.getTwilioSecret(), "s3cret");
}

TEST_F(Settings, EmptySecretDeletesTheEntry) {
    mgr.setTwilioSecret("s3cret");
    EXPECT_TRUE(mgr.setTwilioSecret(""));
    // Setting an empty secret must leave no entry at all, not an entry holding empty text.
    EXPECT_EQ(entry().status, CredentialStore::Status::NotFound);
    EXPECT_EQ(mgr.getTwilioSecret(), "");
}

TEST_F(Settings, PlainSecretMovesIntoTheCredentialStore) {
    prefs.setValue("twillioSecret", "plain s3cret");

    EXPECT_EQ(mgr.getTwilioSecret(), "plain s3cret");
    EXPECT_EQ(entry().secret, "plain s3cret");
    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
    // The plain copy is gone after the first read, so this second one has to be answered by the
    // credential store.
    EXPECT_EQ(mgr.getTwilioSecret(), "plain s3cret");
}

TEST_F(Settings, RefusedStoreKeepsThePlainSecretAndNeverPrintsIt) {
    prefs.setValue("twillioSecret", "plain s3cret");
    credentials.available = false;

    // The capture spans both refusals, the one while reading, when the move fails, and the one
    // while setting. Both secrets contain s3cret, so one search of the output covers them.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mgr.getTwilioSecret(), "plain s3cret");
    EXPECT_FALSE(mgr.setTwilioSecret("new s3cret"));
    const std::string printed = testing::internal::GetCapturedStdout();

    // The refused new secret does not replace the old one, and the plain copy stays because it is
    // the only one there is.
    EXPECT_EQ(prefs.value("twillioSecret").toString(), "plain s3cret");
    EXPECT_EQ(printed.find("s3cret"), std::string::npos) << printed;
    EXPECT_NE(printed, ""); // the refusals are reported, without the secret

    credentials.available = true;
    EXPECT_EQ(mgr.getTwilioSecret(), "plain s3cret"); // taken over once the store works
    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
}

TEST_F(Settings, ClearingWhileTheStoreRefusesStillDropsThePlainSecret) {
    prefs.setValue("twillioSecret", "plain s3cret");
    credentials.available = false;

    testing::internal::CaptureStdout();
    // The result is false because the store could not delete its entry, yet the plain copy must
    // go: otherwise the next read would return the secret that was just cleared.
    EXPECT_FALSE(mgr.setTwilioSecret(""));
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
    EXPECT_EQ(mgr.getTwilioSecret(), "");
    EXPECT_NE(printed, "");
}

TEST_F(Settings, WithoutACredentialStoreTheSecretIsEmpty) {
    credentials.available = false;
    EXPECT_EQ(mgr.getTwilioSecret(), "");
    // Reading must not leave a preference behind when there is no secret to be found.
    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
}

TEST_F(Settings, EmptyPlainSecretIsDroppedWithoutAnEntry) {
    prefs.setValue("twillioSecret", "");
    // An empty plain value holds nothing to move, so reading only removes it from the preferences.
    EXPECT_EQ(mgr.getTwilioSecret(), "");
    EXPECT_FALSE(prefs.value("twillioSecret").isValid());
    EXPECT_EQ(entry().status, CredentialStore::Status::NotFound);
}
