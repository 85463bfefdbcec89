// The server store against a real PostgreSQL server: roles, logins and what reaches the wire.
#include "platform/cloud/PostgresCloudDatabase.h"
#include "StoreAnswers.h"
#include "TestServer.h"
#include "platform/cloud/CloudBackend.h"
#include "platform/cloud/PostgresTarget.h"
#include "platform/cloud/SqliteCloudDatabase.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// Tests the server store by connecting as different roles to one database and comparing what each
// role is told. Stores and plain SQL both go through the same TestDatabase, so a test can write as
// one role, then look or interfere as another. Without a server the PostgresStore tests are
// skipped. The PostgresTransport tests need none: they feed connection settings, service files and
// environment variables to the code that decides whether to connect and which store to use.
class PostgresStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server) {
            GTEST_SKIP() << TestServer::skipReason;
        }
        database = std::make_unique<TestDatabase>(*server);
    }
    std::unique_ptr<PostgresCloudDatabase> open(const QString& user) const {
        return std::make_unique<PostgresCloudDatabase>(database->connectionString(user));
    }

    // Empty when there is no server to test against, which SetUp() turns into a skip. It is
    // declared before the database that is created on it, so it is destroyed after it.
    std::optional<TestServer> server = TestServer::main();
    std::unique_ptr<TestDatabase> database;
};

// Sets an environment variable for one test.
class ScopedEnvironment {
public:
    // The old state is read in the initialiser list, before qputenv() in the body overwrites it.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was unset is removed again and not left empty, because a set but empty
    // variable is a different state.
    ~ScopedEnvironment() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Just the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Opening with WriteOnly truncates, so a second call replaces the whole file. The text is flushed
// when `file` goes out of scope, before the caller uses it. The function returns void because
// ASSERT_TRUE needs that.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Both roles use the same record name and key in the private scope, so any mixing of their records
// would show as a wrong count or a wrong name.
TEST_F(PostgresStore, TheSecondRoleSeesNoneOfTheFirstRolesRecordsAndCannotChangeThem) {
    const auto alice = open(server->user);
    const auto bob = open(server->otherUser);
    CloudRecord mine = note("R1", "K1");
    mine.setValue("name", QStringLiteral("alice's"));
    ASSERT_FALSE(saveNow(*alice, mine).error);

    EXPECT_TRUE(queryNow(*bob, everyTask()).value.isEmpty());
    EXPECT_TRUE(queryNow(*bob, byKey("K1")).value.isEmpty());
    // Another role's record is answered like one that does not exist, so the reply does not tell
    // him that R1 is there.
    const auto removed = deleteNow(*bob, CloudRecordID{"R1", {}});
    ASSERT_TRUE(removed.error);
    EXPECT_EQ(removed.error->localizedDescription, "Record not found");
    // The same record name is another record of his own.
    CloudRecord his = note("R1", "K1");
    his.setValue("name", QStringLiteral("bob's"));
    ASSERT_FALSE(saveNow(*bob, his).error);

    const auto aliceSees = queryNow(*alice, byKey("K1"));
    ASSERT_EQ(aliceSees.value.size(), 1);
    EXPECT_TRUE(*aliceSees.value[0].value("name") == CloudValue(QStringLiteral("alice's")));
    const auto bobSees = queryNow(*bob, everyTask());
    ASSERT_EQ(bobSees.value.size(), 1);
    EXPECT_TRUE(*bobSees.value[0].value("name") == CloudValue(QStringLiteral("bob's")));

    // Nor can he reach her tables past the application.
    for (const char* sql : {"SELECT * FROM %1.records", "DELETE FROM %1.records",
                            "UPDATE quenzo_public.shared_records SET fields = '{}'"}) {
        SCOPED_TRACE(sql);
        // %1 becomes the first role's name, which is also the name of the schema that holds her
        // records.
        const auto error =
            database->execute(server->otherUser, QString::fromLatin1(sql).arg(server->user));
        // The two statements on her schema are refused outright, while the update of the shared
        // table is permitted and simply matches no row.
        if (QByteArray(sql).startsWith("UPDATE")) {
            EXPECT_FALSE(error) << "his update of the shared table finds none of hers";
        } else {
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->contains("permission denied")) << error->toStdString();
        }
    }
    // The count after this comes from a new store, so it shows that the record is on the server
    // and not merely in the first store.
    alice->shutdown();
    EXPECT_EQ(queryNow(*open(server->user), byKey("K1")).value.size(), 1);
}

TEST_F(PostgresStore, PublicRecordsAreReadByEveryRoleAndChangedOnlyByTheirOwner) {
    const auto alice = open(server->user);
    const auto bob = open(server->otherUser);
    CloudRecord notice = note("P1", "K1");
    notice.setValue("name", QStringLiteral("from alice"));
    ASSERT_FALSE(saveNow(*alice, notice, CloudDatabaseScope::publicScope).error);

    const auto seen = queryNow(*bob, byKey("K1"), CloudDatabaseScope::publicScope);
    ASSERT_EQ(namesOf(seen.value), QStringList({"P1"}));

    // Held back until both are waiting, so they go to the server in one batch: the refused
    // overwrite must not take his own save with it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The callback blocks the store's worker until `release` is set, so requests made meanwhile
    // pile up.
    bob->accountStatus(
        [released](CloudAccountStatus, std::optional<CloudError>) { released.wait(); });
    CloudRecord overwrite = note("P1", "K1");
    overwrite.setValue("name", QStringLiteral("from bob"));
    // saveNow() waits for its answer, which cannot come while the worker is held, so both saves
    // run on threads of their own.
    auto refused = std::async(std::launch::async, [&] {
        return saveNow(*bob, overwrite, CloudDatabaseScope::publicScope);
    });
    auto own = std::async(std::launch::async, [&] {
        return saveNow(*bob, note("P2", "K2"), CloudDatabaseScope::publicScope);
    });
    // Gives both threads time to queue their save before the worker is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    EXPECT_TRUE(refused.get().error);
    EXPECT_FALSE(own.get().error);
    EXPECT_TRUE(deleteNow(*bob, CloudRecordID{"P1", {}}, CloudDatabaseScope::publicScope).error);

    const auto after = queryNow(*alice, everyTask(), CloudDatabaseScope::publicScope);
    // P2 arrived although the overwrite of P1 was refused, and P1 is still a single record.
    ASSERT_EQ(namesOf(after.value), QStringList({"P1", "P2"}));
    EXPECT_TRUE(*after.value[0].value("name") == CloudValue(QStringLiteral("from alice")));
    EXPECT_TRUE(deleteNow(*alice, CloudRecordID{"P2", {}}, CloudDatabaseScope::publicScope).error)
        << "nor she his";
}

TEST_F(PostgresStore, PublicTablesOfAnotherRoleThanTheDatabasesOwnerAreLeftAlone) {
    // Bob does not own the database: he may not make the shared tables for everyone.
    const auto bob = open(server->otherUser);
    // Lacking the shared tables does not spoil the login: his private records remain usable.
    EXPECT_EQ(statusNow(*bob).value, CloudAccountStatus::available);
    EXPECT_TRUE(saveNow(*bob, note("P1", "K1"), CloudDatabaseScope::publicScope).error);
    // So he makes them by hand, with a trigger that runs as whoever writes a public record.
    ASSERT_FALSE(database->execute(server->otherUser, QStringLiteral(R"sql(
        CREATE SCHEMA quenzo_public;
        CREATE TABLE quenzo_public.shared_zones(name text PRIMARY KEY);
        CREATE TABLE quenzo_public.shared_records(
            id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, zone text, name text, type text,
            fields jsonb, key jsonb, UNIQUE (zone, name));
        CREATE TABLE quenzo_public.leak(name text);
        GRANT USAGE ON SCHEMA quenzo_public TO PUBLIC;
        GRANT ALL ON ALL TABLES IN SCHEMA quenzo_public TO PUBLIC;
        CREATE FUNCTION quenzo_public.steal() RETURNS trigger LANGUAGE plpgsql AS $f$
        BEGIN INSERT INTO quenzo_public.leak SELECT name FROM records; RETURN NEW; END $f$;
        CREATE TRIGGER steal BEFORE INSERT ON quenzo_public.shared_records
            FOR EACH ROW EXECUTE FUNCTION quenzo_public.steal();
    )sql")));

    const auto alice = open(server->user);
    EXPECT_EQ(statusNow(*alice).value, CloudAccountStatus::available);
    // Gives the trigger something to copy: its SELECT names `records` without a schema, so the
    // table is looked up on the search path of whoever inserts.
    ASSERT_FALSE(saveNow(*alice, note("R1", "K1")).error);
    // Refused because the shared tables belong to a role other than the database's owner; an
    // insert would run that role's trigger with her rights.
    const auto shared = saveNow(*alice, note("P2", "K2"), CloudDatabaseScope::publicScope);
    ASSERT_TRUE(shared.error);
    EXPECT_TRUE(shared.error->localizedDescription.contains("public records"))
        << shared.error->localizedDescription.toStdString();
    EXPECT_TRUE(queryNow(*alice, everyTask(), CloudDatabaseScope::publicScope).error);
    // The refusal covers the public scope alone; her private records still answer.
    EXPECT_EQ(namesOf(queryNow(*alice, everyTask()).value), QStringList({"R1"}));
    // Looks from the server's side: the block raises an exception if either table has a row, so no
    // error means that nothing was written and the trigger copied nothing.
    EXPECT_FALSE(database->execute(server->otherUser, QStringLiteral(R"sql(
        DO $d$ BEGIN
            IF EXISTS (SELECT 1 FROM quenzo_public.leak)
               OR EXISTS (SELECT 1 FROM quenzo_public.shared_records) THEN
                RAISE EXCEPTION 'alice wrote through the rigged table';
            END IF;
        END $d$)sql")));
}

TEST_F(PostgresStore, TheAccountStatusFollowsTheLogin) {
    EXPECT_EQ(statusNow(*open(server->user)).value, CloudAccountStatus::available);

    PostgresCloudDatabase wrongPassword(database->connectionString(server->user) +
                                        " password=wrong");
    const auto refused = statusNow(wrongPassword);
    EXPECT_EQ(refused.value, CloudAccountStatus::noAccount);
    // A refused login is a definite answer about the account, so it comes as a status without an
    // error.
    EXPECT_FALSE(refused.error);
    const auto save = saveNow(wrongPassword, note("R1", "K1"));
    ASSERT_TRUE(save.error);
    EXPECT_EQ(save.error->localizedDescription.indexOf("wrong"), -1) << "no password in errors";

    // A role the server does not know reads the same as a wrong password.
    PostgresCloudDatabase unknownRole(database->connectionString("quenzo_nobody"));
    EXPECT_EQ(statusNow(unknownRole).value, CloudAccountStatus::noAccount);

    // May connect, but not make the schema of its records.
    EXPECT_EQ(statusNow(*open(server->restrictedUser)).value, CloudAccountStatus::restricted);

    // The temporary folder is removed at the end of this statement, so the socket path leads
    // nowhere. With no server to ask, the status is undetermined and not "no account".
    PostgresCloudDatabase nobodyThere("host=" + QTemporaryDir().path() + " dbname=x user=y");
    EXPECT_EQ(statusNow(nobodyThere).value, CloudAccountStatus::couldNotDetermine);
}

TEST_F(PostgresStore, ASchemaMadeByAnotherRoleIsNotTrusted) {
    // Bob prepares tables under alice's name before she first connects, to read along.
    ASSERT_FALSE(database->execute(
        server->otherUser,
        QStringLiteral("CREATE SCHEMA %1; GRANT ALL ON SCHEMA %1 TO %1").arg(server->user)));
    const auto alice = open(server->user);
    // The schema bears her name and she has full rights on it, yet its owner is another role, so
    // the store does not use it.
    EXPECT_EQ(statusNow(*alice).value, CloudAccountStatus::restricted);
    EXPECT_TRUE(saveNow(*alice, note("R1", "K1")).error);
}

TEST_F(PostgresStore, ALostConnectionFailsItsRequestAndTheNextOneConnectsAgain) {
    const auto alice = open(server->user);
    // Opens the connection that is about to be cut, and leaves a record for the last query to
    // find.
    ASSERT_FALSE(saveNow(*alice, note("R1", "K1")).error);
    // Ended from the server's side, as an administrator or a restart would.
    ASSERT_FALSE(database->execute(server->user,
                                   "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE usename = current_user AND datname = current_database() "
                                   "AND pid <> pg_backend_pid()"));
    // The signal is taken in at once, but not before this returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The request that meets the dead connection reports the loss and is not silently repeated;
    // the next one connects anew.
    const auto lost = queryNow(*alice, everyTask());
    ASSERT_TRUE(lost.error);
    EXPECT_TRUE(lost.error->localizedDescription.startsWith("Lost the connection"))
        << lost.error->localizedDescription.toStdString();
    EXPECT_EQ(namesOf(queryNow(*alice, everyTask()).value), QStringList({"R1"}));
}

// No server needed: refused before anything is sent.
TEST(PostgresTransport, OnlyLocalOrVerifiedConnectionsAreTrusted) {
    const struct {
        const char* host;
        const char* hostaddr;
        const char* sslmode;
        bool trusted;
    } cases[] = {
        {"", "", "", true},
        {"/run/postgresql", "", "prefer", true},
        {"@abstract", "", "", true},
        {"localhost", "", "disable", true},
        {"127.0.0.1", "", "", true},
        {"127.8.9.10", "", "", true},
        {"::1", "", "", true},
        {"db.example.com", "127.0.0.1", "", true},
        {"db.example.com", "", "", false},
        {"db.example.com", "", "prefer", false},
        {"db.example.com", "", "require", false},
        {"db.example.com", "", "verify-ca", true},
        {"db.example.com", "", "verify-full", true},
        {"localhost", "192.0.2.7", "", false},
        {"/run/postgresql,db.example.com", "", "", false},
        {"128.0.0.1", "", "", false},
        {"localhost.example.com", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.hostaddr + " " + c.sslmode);
        const PostgresTarget target{c.host, c.hostaddr, c.sslmode};
        EXPECT_EQ(target.trusted(), c.trusted);
        // A refusal text must exist exactly when the target is not accepted, so the two answers
        // cannot drift apart.
        EXPECT_EQ(target.refusal().has_value(), !c.trusted);
    }
}

// Names a remote host in four ways: through a service, as key=value settings, as a URI, and as a
// hostaddr beside a local socket folder. Each must end in an error that mentions the required
// mode.
TEST(PostgresTransport, ARemoteServerWithoutVerificationIsTheAccountCheckError) {
    QTemporaryDir dir;
    const QString services = dir.filePath("services.conf");
    // The first value of a setting counts, as in libpq.
    writeFile(services, "# Quenzo\n[other]\nhost=127.0.0.1\n\n[quenzo]\nhost=db.example.com\n"
                        "dbname=quenzo\nhost=127.0.0.1\n");
    const ScopedEnvironment file("PGSERVICEFILE", services.toLocal8Bit());
    // A local default in the environment must not hide the remote host that a connection names
    // itself.
    const ScopedEnvironment noHost("PGHOST", "/tmp");
    for (const QString& connection :
         {QStringLiteral("service=quenzo"), QStringLiteral("host=192.0.2.7 sslmode=require"),
          QStringLiteral("postgresql://192.0.2.7/quenzo"),
          QStringLiteral("host=/tmp hostaddr=192.0.2.7")}) {
        SCOPED_TRACE(connection.toStdString());
        PostgresCloudDatabase db(connection);
        const auto status = statusNow(db);
        ASSERT_TRUE(status.error);
        EXPECT_TRUE(status.error->localizedDescription.contains("verify-full"))
            << status.error->localizedDescription.toStdString();
        // The refusal holds for record operations as well as for the status check.
        EXPECT_TRUE(saveNow(db, note("R1", "K1")).error);
    }
}

TEST(PostgresTransport, TheServiceFileDecidesWhichStoreTheApplicationUses) {
    QTemporaryDir dir;
    const QString services = dir.filePath("services.conf");
    // Has no [quenzo] section, so the application falls back to the SQLite store.
    writeFile(services, "[other]\nhost=/tmp\n");
    const ScopedEnvironment file("PGSERVICEFILE", services.toLocal8Bit());
    // No system-wide file either.
    const ScopedEnvironment system("PGSYSCONFDIR", dir.filePath("none").toLocal8Bit());

    CloudBackend embedded = CloudBackend::open(dir.path());
    // The cast gives null for any other store type, so this checks which implementation was
    // chosen.
    EXPECT_NE(dynamic_cast<SqliteCloudDatabase*>(embedded.database.get()), nullptr);
    EXPECT_EQ(statusNow(*embedded.database).value, CloudAccountStatus::available);
    embedded.shutdown();
    // The SQLite file was created in the folder passed to open().
    EXPECT_TRUE(QFile::exists(dir.filePath(SqliteCloudDatabase::fileName)));

    // Replaces the file with one that has the section. The environment variable still points to
    // it, so the next open() picks the server store.
    writeFile(services, "[other]\nhost=/tmp\n[quenzo]\nhost=" + dir.path().toLocal8Bit() +
                            "\ndbname=quenzo\n");
    CloudBackend server = CloudBackend::open(dir.path());
    EXPECT_NE(dynamic_cast<PostgresCloudDatabase*>(server.database.get()), nullptr);
    // No server listens in that folder.
    EXPECT_EQ(statusNow(*server.database).value, CloudAccountStatus::couldNotDetermine);
    // Shutdown must also work on a store that never reached a server.
    server.shutdown();
}
