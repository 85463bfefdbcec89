/*
 * Tests the directory store on real SQLite files: loading, saving, batch deletes, failures and
 * several containers over one file. A container loads the file into an `ObjectContext`, edits
 * there stay in memory until `save`, and a separate `StoreFile` connection or a fresh container
 * then shows what was written. Rows in a context are addressed by position from 0, while the
 * identities in the file start at 1, so context row 0 of a new store is the file's row "1|...".
 */
#include "FileMode.h"
#include "StoreFile.h"

#include "platform/directory/SqliteObjectContainer.h"
#include "services/DocumentsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;
using quenzo::test::StoreFile;

namespace {

constexpr auto C = DirectoryEntity::Clients;
constexpr auto T = DirectoryEntity::TeamMembers;

class ObjectStore : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("Model")); }

    // A container over the test's store file, loaded; fails the test when it cannot open.
    std::unique_ptr<SqliteObjectContainer> open(SqliteStoreOptions options = {}) {
        // Lets a test set other options and leave the path out.
        if (options.path.isEmpty()) {
            options.path = path();
        }
        auto container = std::make_unique<SqliteObjectContainer>(QStringLiteral("Model"), options);
        const StoreLoadResult result = container->loadPersistentStores();
        // A fatal check cannot be used in a function that returns a value, so this one only
        // records the failure. The message is built just when the check fails, which is when there
        // is an error to dereference.
        EXPECT_FALSE(result.error) << result.error->text().toStdString();
        return container;
    }

    // Adds rows through a container of its own and saves them.
    void seed(DirectoryEntity entity, const std::vector<DirectoryRecord>& records) {
        // This container is closed on return, so the rows are saved and its connection is gone
        // before the test goes on. The context is borrowed from the container and must not outlive
        // it.
        auto container = open();
        ObjectContext& ctx = container->viewContext();
        for (const DirectoryRecord& r : records) {
            const int row = ctx.insert(entity);
            ctx.setName(entity, row, r.name);
            ctx.setPhoneNo(entity, row, r.phoneNo);
        }
        // In a helper this leaves the helper alone; the calling test carries on, though it is
        // marked as failed.
        ASSERT_FALSE(ctx.save());
    }

    QTemporaryDir dir;
};

DirectoryRecord rec(const char* name, const char* phone) {
    return {QString::fromUtf8(name), QString::fromUtf8(phone)};
}

} // namespace

TEST_F(ObjectStore, OpensAWalStoreWithBothEntitiesAndSaysWhereItIs) {
    // The location is printed while the store loads, so capturing has to start before `open`.
    testing::internal::CaptureStdout();
    auto container = open();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("---Persistent Store---: " + path().toStdString() + " SQLite"),
              std::string::npos)
        << out;
    StoreFile file(path());
    EXPECT_EQ(file.value(QStringLiteral("PRAGMA journal_mode")), "wal");
    EXPECT_TRUE(file.rows(QStringLiteral("Clients")).isEmpty());
    EXPECT_TRUE(file.rows(QStringLiteral("TeamMembers")).isEmpty());
    EXPECT_EQ(container->viewContext().count(C), 0);
}

TEST_F(ObjectStore, DefaultStoreIsTheFileModelInTheApplicationDataFolder) {
    SqliteObjectContainer container;
    const StoreLoadResult result = container.loadPersistentStores();

    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.description.location, applicationDataFolder() + "/Model");
    EXPECT_TRUE(QFile::exists(applicationDataFolder() + "/Model"));
}

// The store holds names and phone numbers: only its owner may read it.
TEST_F(ObjectStore, StoreFileAndItsJournalsArePrivateWhenMadeAndWhenFoundReadable) {
    ::umask(022);
    {
        // Held open while `seed` uses a second container: SQLite removes the -wal and -shm files
        // when the last connection closes, and there would be no journals left to check.
        auto container = open();
        seed(C, {rec("Ann", "+1 555 0100")});
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(test::fileMode(path() + suffix), 0600) << "new Model" << suffix;
        }
    }

    // A store and journals left readable by an older version, still open elsewhere.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod((path() + suffix).toLocal8Bit().constData(), 0644);
    }
    // SQLite gives new journals the mode of the main file, so this connection, with its insert
    // below, brings about a -wal file with mode 0644. It stays open so that the store finds the
    // journals in place and has to tighten them as well.
    StoreFile other(path());
    ASSERT_EQ(other.value(QStringLiteral("PRAGMA journal_mode")), "wal");
    ASSERT_EQ(other.exec(QStringLiteral("INSERT INTO Clients(name) VALUES('Bob')")), SQLITE_OK);
    ASSERT_EQ(test::fileMode(path() + "-wal"), 0644);

    auto container = open();
    // Ann from the first container and Bob from the other connection, whose row has to be seen
    // although that connection is still open.
    EXPECT_EQ(container->viewContext().count(C), 2);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(test::fileMode(path() + suffix), 0600) << "old Model" << suffix;
    }
}

TEST_F(ObjectStore, StoreThatCannotOpenIsReportedAndLeavesAnEmptyContextThatCannotSave) {
    struct Case {
        const char* label;
        // Sets up the obstacle inside the given folder and returns the path the store is to open.
        std::function<QString(const QTemporaryDir&)> prepare;
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [](const QTemporaryDir& d) {
             QDir().mkpath(d.filePath("Model"));
             return d.filePath("Model");
         }},
        {"a file that is no database",
         [](const QTemporaryDir& d) {
             QFile f(d.filePath("Model"));
             f.open(QIODevice::WriteOnly);
             // Long enough to be read as a database, but without the header that SQLite expects at
             // the start.
             f.write(QByteArray(8192, 'x'));
             return d.filePath("Model");
         }},
        {"a folder that is missing",
         [](const QTemporaryDir& d) { return d.filePath("none/Model"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir d;
        const QString storePath = c.prepare(d);
        QFile before(storePath);
        // The bytes matter for the file that is no database, which must survive the failed load
        // untouched. The folder and the missing path cannot be read, so both sides of the later
        // comparison are empty there.
        const QByteArray bytesBefore = before.open(QIODevice::ReadOnly) ? before.readAll() : "";

        testing::internal::CaptureStdout();
        SqliteObjectContainer container(QStringLiteral("Model"), {storePath});
        const StoreLoadResult result = container.loadPersistentStores();
        const std::string out = testing::internal::GetCapturedStdout();

        ASSERT_TRUE(result.error);
        EXPECT_NE(out.find("Unable to Add Persistent Store\n" + result.error->text().toStdString()),
                  std::string::npos)
            << out;
        EXPECT_NE(result.error->text().indexOf(", "), -1);
        ObjectContext& ctx = container.viewContext();
        EXPECT_EQ(ctx.count(C), 0);
        EXPECT_FALSE(ctx.save()) << "nothing to write is no failure";
        // From here on there is something to write, so `save` has to report an error and keep the
        // row as a pending change rather than drop it.
        ctx.setName(C, ctx.insert(C), QStringLiteral("Ann"));
        EXPECT_TRUE(ctx.save());
        EXPECT_TRUE(ctx.hasChanges());
        QFile after(storePath);
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : "", bytesBefore);
    }
}

TEST_F(ObjectStore, TwoContainersOverThreeHundredRowsBothSaveTheirOwnChanges) {
    std::vector<DirectoryRecord> many;
    for (int i = 0; i < 320; ++i) {
        many.push_back({QStringLiteral("Client %1").arg(i), QStringLiteral("+49 30 %1").arg(i)});
    }
    seed(C, many);
    seed(T, {rec("Tom", "111")});

    // Both contexts load before either one saves, so each holds the same 320 clients and knows
    // nothing of the other's edits.
    auto first = open();
    auto second = open();
    ObjectContext& a = first->viewContext();
    ObjectContext& b = second->viewContext();
    ASSERT_EQ(a.count(C), 320);
    ASSERT_EQ(b.count(C), 320);
    EXPECT_EQ(a.record(C, 7), rec("Client 7", "+49 30 7"));

    a.setName(C, 10, QStringLiteral("Renamed by first"));
    a.remove(C, 20);
    a.setName(C, a.insert(C), QStringLiteral("Added by first"));
    // Row 30 is Client 30 in this context, whatever the first one removes from its own.
    b.setPhoneNo(C, 30, QStringLiteral("555"));
    b.setName(T, b.insert(T), QStringLiteral("Added by second"));
    ASSERT_FALSE(a.save());
    ASSERT_FALSE(b.save());

    // The second container still held the old row 10 and row 20, but wrote only what it changed.
    auto fresh = open();
    const std::vector<Clients> clients = fresh->viewContext().fetch<Clients>();
    // 320 rows, one removed and one added. Rows behind the removed Client 20 move up by one, so
    // position 20 holds Client 21 and Client 30, edited as row 30, is now at 29.
    ASSERT_EQ(clients.size(), 320u);
    EXPECT_EQ(clients[10].name, "Renamed by first");
    EXPECT_EQ(clients[19].name, "Client 19");
    EXPECT_EQ(clients[20].name, "Client 21");
    EXPECT_EQ(clients[29].phoneNo, "555");
    EXPECT_EQ(clients.back().name, "Added by first");
    const std::vector<TeamMembers> team = fresh->viewContext().fetch<TeamMembers>();
    ASSERT_EQ(team.size(), 2u);
    EXPECT_EQ(team[1].name, "Added by second");
    EXPECT_FALSE(team[1].phoneNo);
}

TEST_F(ObjectStore, AbsentValuesStayAbsentAndTextIsStoredAsTyped) {
    {
        auto container = open();
        ObjectContext& ctx = container->viewContext();
        ctx.insert(C); // never typed
        ctx.setName(C, ctx.insert(C), QStringLiteral("Name only"));
        ctx.setPhoneNo(C, ctx.insert(C), QStringLiteral("0171 22"));
        const int empty = ctx.insert(C);
        // An empty string is a value of its own, unlike a field that was never set: this row must
        // be stored as "4||" and not with <null>.
        ctx.setName(C, empty, QString(""));
        ctx.setPhoneNo(C, empty, QString(""));
        const int odd = ctx.insert(C);
        // Quotes, a semicolon and a comment mark would end or change a statement that had the text
        // pasted into it; the row below must hold them unchanged.
        ctx.setName(C, odd, QStringLiteral("O'Brien\"); DROP TABLE Clients;--"));
        ctx.setPhoneNo(C, odd, QStringLiteral("Zoë ☎ +1 (555)"));
        ASSERT_FALSE(ctx.save());
    }

    StoreFile file(path());
    // Each row reads identity, name and phone number, in the order the rows were inserted.
    EXPECT_EQ(file.rows("Clients"),
              QStringList({"1|<null>|<null>", "2|Name only|<null>", "3|<null>|0171 22", "4||",
                           "5|O'Brien\"); DROP TABLE Clients;--|Zoë ☎ +1 (555)"}));

    auto reopened = open();
    const std::vector<Clients> clients = reopened->viewContext().fetch<Clients>();
    ASSERT_EQ(clients.size(), 5u);
    EXPECT_EQ(clients[0], Clients{});
    EXPECT_FALSE(clients[1].phoneNo);
    EXPECT_FALSE(clients[2].name);
    EXPECT_EQ(clients[3].name, QString(""));
}

TEST_F(ObjectStore, AContextThatChangedNothingWritesNothing) {
    seed(C, {rec("Ann", "1"), rec("Bob", "2")});
    StoreFile watcher(path());
    // Taken after seeding, so that only a later commit by another connection could change it. The
    // second reading comes from the same connection, because SQLite's data version can be compared
    // only within one.
    const QString version = watcher.dataVersion();

    auto container = open();
    ObjectContext& ctx = container->viewContext();
    ctx.setName(C, 0, QStringLiteral("Ann")); // the value it already holds
    ctx.setPhoneNo(C, 1, QStringLiteral("2"));
    ctx.remove(T, 0);             // no such row
    // The row never reached the file, so removing it must leave neither an insert nor a delete to
    // be saved.
    ctx.remove(C, ctx.insert(C)); // added and removed again
    EXPECT_FALSE(ctx.hasChanges());
    EXPECT_FALSE(ctx.save());

    EXPECT_EQ(watcher.dataVersion(), version);
}

TEST_F(ObjectStore, RowsGoneByBatchDeleteStayGoneWhenAnOpenContextSaves) {
    seed(C, {rec("Ann", "1"), rec("Bob", "2"), rec("Cid", "3")});
    seed(T, {rec("Tom", "9")});
    auto stale = open();
    ObjectContext& held = stale->viewContext();
    // Loaded before the batch delete, so this context goes on holding Ann, Bob and Cid with
    // identities 1 to 3.
    ASSERT_EQ(held.count(C), 3);

    auto destroyer = open();
    testing::internal::CaptureStdout();
    // The result is an optional error, so false means that the delete succeeded.
    EXPECT_FALSE(destroyer->viewContext().executeBatchDelete(QStringLiteral("Clients")));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Batch Delete: Clients 3"),
              std::string::npos);
    StoreFile file(path());
    EXPECT_TRUE(file.rows("Clients").isEmpty());
    EXPECT_EQ(file.rows("TeamMembers"), QStringList{"1|Tom|9"});

    // A row added after the delete takes a new identity, so the stale rows never hit it.
    seed(C, {rec("New", "4")});
    // Identity 4 and not 1, though the table was empty: with 1 used again, the stale edit of Ann
    // below would overwrite this row.
    EXPECT_EQ(file.rows("Clients"), QStringList{"4|New|4"});

    held.setName(C, 0, QStringLiteral("Ann edited"));
    held.remove(C, 1);
    held.setName(C, held.insert(C), QStringLiteral("Dora"));
    ASSERT_FALSE(held.save());

    // The update of identity 1 and the delete of identity 2 match no row, which is no error and
    // brings nothing back. Cid was not changed and so is not written either; only Dora is added,
    // with the next identity, 5.
    EXPECT_EQ(file.rows("Clients"), QStringList({"4|New|4", "5|Dora|<null>"}));
    EXPECT_EQ(file.rows("TeamMembers"), QStringList{"1|Tom|9"});
}

TEST_F(ObjectStore, BatchDeleteTakesOnlyTheTwoEntityNames) {
    seed(C, {rec("Ann", "1")});
    seed(T, {rec("Tom", "9")});
    auto container = open();
    StoreFile file(path());

    for (const char* name :
         {"clients", "Tasks", "", "Clients; DROP TABLE TeamMembers", "TeamMembers WHERE 1=0"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(container->viewContext().executeBatchDelete(QString::fromUtf8(name)));
    }
    EXPECT_EQ(file.rows("Clients").size(), 1);
    EXPECT_EQ(file.rows("TeamMembers").size(), 1);

    // The refusals must not spoil the context: a correct name still works afterwards and empties
    // that table alone.
    EXPECT_FALSE(container->viewContext().executeBatchDelete(QStringLiteral("TeamMembers")));
    EXPECT_TRUE(file.rows("TeamMembers").isEmpty());
    EXPECT_EQ(file.rows("Clients").size(), 1);
}

TEST_F(ObjectStore, SaveOverAReadOnlyConnectionFailsAndKeepsTheChanges) {
    seed(C, {rec("Ann", "1")});
    auto container = open({path(), true});
    ObjectContext& ctx = container->viewContext();
    ASSERT_EQ(ctx.count(C), 1);

    ctx.setName(C, 0, QStringLiteral("Changed"));
    ctx.insert(C);
    const std::optional<StoreError> error = ctx.save();

    ASSERT_TRUE(error);
    // SQLite keeps the primary code in the low byte of an extended one. SQLITE_READONLY is 8, and
    // an extended form such as 1032 (8 + 4 * 256) gives 8 again after the mask.
    EXPECT_EQ(error->code & 0xff, SQLITE_READONLY);
    EXPECT_TRUE(ctx.hasChanges());
    // Ann and the unsaved insert: a failed save does not fall back to what the file holds.
    EXPECT_EQ(ctx.count(C), 2);
    EXPECT_EQ(StoreFile(path()).rows("Clients"), QStringList{"1|Ann|1"});
}

TEST_F(ObjectStore, SaveBlockedByAnotherConnectionsLockCanBeRetriedOnceItIsFree) {
    seed(C, {rec("Ann", "1")});
    auto container = open({path(), false, 50});
    ObjectContext& ctx = container->viewContext();
    ctx.setPhoneNo(C, 0, QStringLiteral("2"));
    ctx.setName(C, ctx.insert(C), QStringLiteral("Bob"));

    StoreFile other(path());
    // Taken after the container has loaded, so it is the save and not the load that meets the
    // lock. It lasts until the ROLLBACK below.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    const std::optional<StoreError> error = ctx.save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code & 0xff, SQLITE_BUSY);
    other.exec("ROLLBACK");

    // No edit is repeated here; the changes kept from the failed attempt are enough for the second
    // one.
    ASSERT_FALSE(ctx.save());
    EXPECT_EQ(other.rows("Clients"), QStringList({"1|Ann|2", "2|Bob|<null>"}));
    // The retried insert has its identity now: a later edit updates it instead of adding it again.
    ctx.setPhoneNo(C, 1, QStringLiteral("3"));
    ASSERT_FALSE(ctx.save());
    EXPECT_EQ(other.rows("Clients"), QStringList({"1|Ann|2", "2|Bob|3"}));
}

TEST_F(ObjectStore, SaveThatFailsHalfWayWritesNothingAtAll) {
    seed(C, {rec("Ann", "1"), rec("Bob", "2")});
    auto container = open();
    ObjectContext& ctx = container->viewContext();
    ctx.setName(C, 0, QStringLiteral("Ann edited"));
    ctx.remove(C, 1);
    ctx.setName(C, ctx.insert(C), QStringLiteral("boom"));

    StoreFile other(path());
    // ABORT undoes just the statement that failed. An update or delete already made by the same
    // save would stay, so the unchanged rows below show that the store rolls back the whole save.
    ASSERT_EQ(other.exec("CREATE TRIGGER refuse BEFORE INSERT ON Clients WHEN NEW.name = 'boom' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    EXPECT_TRUE(ctx.save());
    EXPECT_EQ(other.rows("Clients"), QStringList({"1|Ann|1", "2|Bob|2"}));

    other.exec("DROP TRIGGER refuse");
    ASSERT_FALSE(ctx.save());
    // The retry writes all three changes: Ann is edited, Bob is gone and the new row is added. It
    // gets identity 3, so the refused attempt used none up.
    EXPECT_EQ(other.rows("Clients"), QStringList({"1|Ann edited|1", "3|boom|<null>"}));
}
