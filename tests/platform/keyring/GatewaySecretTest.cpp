// The gateway secret through the task manager, with the real preferences file and the real
// GNOME Keyring daemon of the private test bus. What the keyring holds is checked over its own
// D-Bus interface, not through the store under test.

#include "PrivateBus.h"
#include "model/TaskManager.h"
#include "platform/QSettingsPreferences.h"
#include "platform/SecretServiceCredentialStore.h"
#include "services/Services.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace quenzo;

namespace {

using StringMap = QMap<QString, QString>;

// Serves both as the account attribute of the keyring item and as the QSettings key of the plain
// copy, so the probe and the plain-copy helpers look for the same spelling.
const QString account = QStringLiteral("twillioSecret");

// The keyring as any Secret Service client sees it.
class KeyringProbe {
public:
    KeyringProbe()
        : service_(
              QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
              QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus()) {
        // QtDBus can only marshal a QMap<QString, QString> that has been registered; without this,
        // SearchItems could not be sent its attribute map.
        qDBusRegisterMetaType<StringMap>();
    }

    // Every item, locked or not, whose attributes include these.
    QList<QDBusObjectPath> search(const StringMap& attributes) {
        QDBusMessage reply =
            service_.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QList<QDBusObjectPath> all;
        // SearchItems answers with two lists of paths, the unlocked items and the locked ones.
        // Joining them means a locked leftover is counted as well.
        for (const QVariant& part : reply.arguments()) {
            all += qdbus_cast<QList<QDBusObjectPath>>(part);
        }
        return all;
    }

    // Matches on the account attribute alone. An item saved under a wrong schema or application is
    // still found, so the size checks in the tests catch it as an extra entry.
    QList<QDBusObjectPath> gatewayItems() { return search({{QStringLiteral("account"), account}}); }

    StringMap attributes(const QDBusObjectPath& item) {
        QDBusInterface props(QStringLiteral("org.freedesktop.secrets"), item.path(),
                             QStringLiteral("org.freedesktop.DBus.Properties"),
                             QDBusConnection::sessionBus());
        // Get wraps the property in a variant, so two layers come off: the reply yields the
        // QDBusVariant, and qdbus_cast then turns the still marshalled map inside it into a
        // StringMap.
        QDBusReply<QDBusVariant> reply =
            props.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.Secret.Item"),
                       QStringLiteral("Attributes"));
        return qdbus_cast<StringMap>(reply.value().variant());
    }

    // The item's secret, fetched over a "plain" session of the daemon.
    QByteArray secret(const QDBusObjectPath& item) {
        // A "plain" session transfers the secret unencrypted, which lets the tests compare its
        // bytes directly. The daemon answers with the algorithm's output first and the session
        // path second, hence value(1) below.
        QDBusMessage opened = service_.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                            QVariant::fromValue(QDBusVariant(QString())));
        EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage);
        const auto session = qvariant_cast<QDBusObjectPath>(opened.arguments().value(1));
        QDBusInterface itemIface(QStringLiteral("org.freedesktop.secrets"), item.path(),
                                 QStringLiteral("org.freedesktop.Secret.Item"),
                                 QDBusConnection::sessionBus());
        QDBusMessage reply =
            itemIface.call(QStringLiteral("GetSecret"), QVariant::fromValue(session));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The secret arrives as one structure: session path, algorithm parameters, value, content
        // type. The fields have to be extracted in exactly this order, although only the value is
        // returned.
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        QDBusObjectPath sessionPath;
        QByteArray parameters;
        QByteArray value;
        QString contentType;
        arg.beginStructure();
        arg >> sessionPath >> parameters >> value >> contentType;
        arg.endStructure();
        return value;
    }

private:
    QDBusInterface service_;
};

QString plainCopy() {
    QSettings settings;
    return settings.contains(account) ? settings.value(account).toString()
                                      : QStringLiteral("<none>");
}

// Stands in for an application version that kept the secret in the preferences. QSettings objects
// on the same file within one process share their data, so the store under test sees the value at
// once.
void putPlainCopy(const QString& secret) {
    QSettings settings;
    settings.setValue(account, secret);
}

// Runs the task manager on the real preferences and the real keyring store, with a probe beside
// them. Services is handed plain pointers to the members, so TearDown takes them out again before
// the members are destroyed.
class GatewaySecret : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::onPrivateTestBus());
        // The keyring outlives each test process; start from no entry.
        ASSERT_TRUE(store.remove(account));
        // Asked through the probe and not the store, so a remove() that reports success without
        // deleting stops the test here.
        ASSERT_TRUE(probe.gatewayItems().isEmpty());
        Services::setPreferences(&preferences);
        Services::setCredentials(&store);
    }
    void TearDown() override {
        // Cleans up through the fixture's own store, because a test may have installed a local one
        // that is already destroyed by now. Resetting the pointer next also drops such a leftover.
        store.remove(account);
        Services::setCredentials(nullptr);
        Services::setPreferences(nullptr);
    }

    QSettingsPreferences preferences;
    SecretServiceCredentialStore store;
    KeyringProbe probe;
};

TEST_F(GatewaySecret, StoredInTheKeyringUnderTheGatewaySchemaAndReadBackByANewStore) {
    // Mixes letters that take two bytes in UTF-8 with quotes, a slash, a semicolon, an ampersand
    // and a pipe. The item has to hold exactly the UTF-8 bytes, with no escaping added.
    const QString secret = QStringLiteral("tok-Ünï 1/2 \"quoted\" ;&|");
    ASSERT_TRUE(tskMgr().setTwilioSecret(secret));

    const QList<QDBusObjectPath> items = probe.gatewayItems();
    ASSERT_EQ(items.size(), 1);
    const StringMap attributes = probe.attributes(items[0]);
    EXPECT_EQ(attributes.value(QStringLiteral("xdg:schema")), "org.quenzo.Gateway");
    EXPECT_EQ(attributes.value(QStringLiteral("application")), "Quenzo");
    // Spelled out instead of using the constant, so a changed constant fails here. Entries already
    // saved under the old name would no longer be found.
    EXPECT_EQ(attributes.value(QStringLiteral("account")), "twillioSecret");
    EXPECT_EQ(probe.secret(items[0]), secret.toUtf8());
    EXPECT_EQ(plainCopy(), "<none>");

    // A later run: new store object, new task manager.
    SecretServiceCredentialStore later;
    // The new store goes in before the new manager is made, so nothing of the first store or
    // manager can supply the answer.
    Services::setCredentials(&later);
    TaskManager manager;
    EXPECT_EQ(manager.getTwilioSecret(), secret);

    // Replacing keeps one entry.
    ASSERT_TRUE(manager.setTwilioSecret(QStringLiteral("second")));
    ASSERT_EQ(probe.gatewayItems().size(), 1);
    EXPECT_EQ(probe.secret(probe.gatewayItems()[0]), "second");
    // The shared manager last stored the first secret itself. Reading "second" shows that it asks
    // the store again and does not answer from a remembered value.
    EXPECT_EQ(tskMgr().getTwilioSecret(), "second");
}

TEST_F(GatewaySecret, PlainPreferenceCopyMovesIntoTheKeyring) {
    putPlainCopy(QStringLiteral("from-an-old-version"));

    // This first read does the move: it returns the plain value, writes it to the keyring and
    // deletes the preference.
    EXPECT_EQ(tskMgr().getTwilioSecret(), "from-an-old-version");

    EXPECT_EQ(plainCopy(), "<none>");
    const QList<QDBusObjectPath> items = probe.gatewayItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(probe.secret(items[0]), "from-an-old-version");
    // With the plain copy gone, this second read can only be answered by the keyring.
    EXPECT_EQ(tskMgr().getTwilioSecret(), "from-an-old-version");
}

TEST_F(GatewaySecret, SetRemovesAPlainCopy) {
    putPlainCopy(QStringLiteral("stale"));

    ASSERT_TRUE(tskMgr().setTwilioSecret(QStringLiteral("fresh")));

    EXPECT_EQ(plainCopy(), "<none>");
    EXPECT_EQ(tskMgr().getTwilioSecret(), "fresh");
}

TEST_F(GatewaySecret, EmptySecretDeletesTheEntry) {
    ASSERT_TRUE(tskMgr().setTwilioSecret(QStringLiteral("to-be-cleared")));
    ASSERT_EQ(probe.gatewayItems().size(), 1);

    ASSERT_TRUE(tskMgr().setTwilioSecret(QString()));

    EXPECT_TRUE(probe.gatewayItems().isEmpty());
    EXPECT_EQ(tskMgr().getTwilioSecret(), "");
    // An empty string from the manager could also mean an entry with an empty secret. The store's
    // status shows that the entry itself is gone.
    EXPECT_EQ(store.read(account).status, CredentialStore::Status::NotFound);
    // Clearing what is already clear succeeds too.
    EXPECT_TRUE(tskMgr().setTwilioSecret(QString()));
}

TEST_F(GatewaySecret, EntriesOfOtherAccountsAreLeftAlone) {
    ASSERT_TRUE(store.write(QStringLiteral("otherAccount"), QStringLiteral("other")));
    ASSERT_TRUE(tskMgr().setTwilioSecret(QStringLiteral("mine")));

    ASSERT_TRUE(tskMgr().setTwilioSecret(QString()));

    const CredentialStore::Lookup other = store.read(QStringLiteral("otherAccount"));
    EXPECT_EQ(other.status, CredentialStore::Status::Found);
    EXPECT_EQ(other.secret, "other");
    // SetUp and TearDown remove only the gateway's account. This entry would otherwise stay in the
    // daemon for the test processes that follow.
    EXPECT_TRUE(store.remove(QStringLiteral("otherAccount")));
}

// A store whose collection does not exist refuses every request, as one with no keyring would.
TEST_F(GatewaySecret, RefusedStoreReturnsFalseAndKeepsThePlainCopy) {
    SecretServiceCredentialStore refused(QStringLiteral("quenzo-no-such-collection"));
    Services::setCredentials(&refused);
    putPlainCopy(QStringLiteral("plain-secret-7781"));

    // Results are collected in locals and checked once the capture has ended. A check failing in
    // between would print its message, secrets included, into the very text that is searched
    // below.
    testing::internal::CaptureStdout();
    const bool stored = tskMgr().setTwilioSecret(QStringLiteral("new-secret-4410"));
    const QString afterSet = plainCopy();
    // With the keyring unavailable, the read falls back to the plain copy and has to leave it in
    // place, since the move did not succeed.
    const QString read = tskMgr().getTwilioSecret();
    const QString afterGet = plainCopy();
    const CredentialStore::Lookup lookup = refused.read(account);
    const bool removed = refused.remove(account);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(stored);
    EXPECT_EQ(afterSet, "plain-secret-7781");
    EXPECT_EQ(read, "plain-secret-7781");
    EXPECT_EQ(afterGet, "plain-secret-7781");
    EXPECT_EQ(lookup.status, CredentialStore::Status::Unavailable);
    EXPECT_FALSE(removed);
    // The search covers the whole keyring service, so this also rules out that the refused write
    // ended up in some other collection.
    EXPECT_TRUE(probe.gatewayItems().isEmpty());

    // Requires that the refusal was reported at all. Without this, empty output would satisfy the
    // two searches for the secrets.
    EXPECT_NE(output.find("Credential store"), std::string::npos) << output;
    EXPECT_EQ(output.find("plain-secret-7781"), std::string::npos) << output;
    EXPECT_EQ(output.find("new-secret-4410"), std::string::npos) << output;
}

// Clearing leaves nothing readable behind, even when the keyring cannot be reached: there is
// nothing left to move into it.
TEST_F(GatewaySecret, ClearingRemovesThePlainCopyEvenWhenTheStoreRefuses) {
    SecretServiceCredentialStore refused(QStringLiteral("quenzo-no-such-collection"));
    Services::setCredentials(&refused);
    for (const QString& old : {QStringLiteral("plain-secret-7781"), QString()}) {
        putPlainCopy(old);

        EXPECT_FALSE(tskMgr().setTwilioSecret(QString())) << "the keyring entry may remain";

        EXPECT_EQ(plainCopy(), "<none>");
        EXPECT_EQ(tskMgr().getTwilioSecret(), "");
    }
}

// An older version ran after the secret moved into the keyring and wrote a plain copy again.
TEST_F(GatewaySecret, ReadingTheKeyringsSecretRemovesALeftoverPlainCopy) {
    ASSERT_TRUE(tskMgr().setTwilioSecret(QStringLiteral("in-the-keyring")));
    // Written after the call above, because setTwilioSecret() itself removes a plain copy.
    putPlainCopy(QStringLiteral("left-by-an-old-version"));

    EXPECT_EQ(tskMgr().getTwilioSecret(), "in-the-keyring");

    EXPECT_EQ(plainCopy(), "<none>");
    ASSERT_EQ(probe.gatewayItems().size(), 1);
    // When both copies exist the keyring wins: the leftover is dropped, not moved over the newer
    // secret.
    EXPECT_EQ(probe.secret(probe.gatewayItems()[0]), "in-the-keyring");
}

TEST_F(GatewaySecret, SecretNeverAppearsInDiagnostics) {
    putPlainCopy(QStringLiteral("migrating-secret-5531"));

    testing::internal::CaptureStdout();
    // The four calls cover, in turn, the move out of the preferences, a replacement, an ordinary
    // read and a deletion.
    tskMgr().getTwilioSecret();
    tskMgr().setTwilioSecret(QStringLiteral("stored-secret-9902"));
    tskMgr().getTwilioSecret();
    tskMgr().setTwilioSecret(QString());
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output.find("migrating-secret-5531"), std::string::npos) << output;
    EXPECT_EQ(output.find("stored-secret-9902"), std::string::npos) << output;
}

// The gateway client reads the secret on its sending thread while the settings pane may save.
TEST_F(GatewaySecret, SafeFromSeveralThreadsAtOnce) {
    // Stored before the readers start, so that even the earliest read has a valid answer.
    ASSERT_TRUE(tskMgr().setTwilioSecret(QStringLiteral("a")));
    std::atomic<int> wrong{0};
    std::vector<QThread*> readers;
    for (int t = 0; t < 3; ++t) {
        readers.push_back(QThread::create([&wrong] {
            for (int i = 0; i < 10; ++i) {
                const QString s = tskMgr().getTwilioSecret();
                // Two values are legal at any moment. A replacement that deleted the entry before
                // writing the new one would let a reader see an empty string, which counts as
                // wrong.
                if (s != "a" && s != "b") {
                    ++wrong;
                }
            }
        }));
        readers.back()->start();
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(tskMgr().setTwilioSecret(i % 2 ? QStringLiteral("a") : QStringLiteral("b")));
    }
    for (QThread* reader : readers) {
        // The threads hold a reference to the local counter and read through the fixture's store,
        // so they have to end before either goes away.
        reader->wait();
        delete reader;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(probe.gatewayItems().size(), 1);
}

} // namespace
