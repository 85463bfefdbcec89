/*
 * Checks what the SQLite store leaves on disk: file modes, journal mode and row counts. Requests
 * go through the blocking helpers of StoreAnswers.h, so each has been answered before the next
 * step looks at the file. What landed there is read back by `sqlText` or from the file's mode
 * bits.
 */
#include "platform/cloud/SqliteCloudDatabase.h"
#include "FileMode.h"
#include "StoreAnswers.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// A second connection to the file, to look at what landed on disk.
QString sqlText(const QString& path, const char* sql) {
    // Gives the first column of the first row as text. An SQL error or an empty result gives an
    // empty string, which fails the callers' comparisons.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    // The column text belongs to the statement, so it is copied into `out` before this. The
    // statement must go before the connection, which SQLite does not close while one is still
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

class SqliteStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below `dir`, which its initialiser uses.
    QString path = dir.filePath(QStringLiteral("cloud.sqlite"));
};

} // namespace

TEST_F(SqliteStore, FileIsPrivateFromTheStartAndUsesWal) {
    ::umask(0); // whatever mode the file gets comes from the store itself
    {
        SqliteCloudDatabase db(path);
        EXPECT_EQ(statusNow(db).value, CloudAccountStatus::available);
        EXPECT_FALSE(saveNow(db, note("R1", "K1")).error);

        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        if (::stat((path + "-wal").toLocal8Bit().constData(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "the journal takes the file's mode";
        }
    }
    // Write-ahead logging is recorded in the file itself, so a new connection still reports it
    // after the store has closed.
    EXPECT_EQ(sqlText(path, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqliteStore, AFileMadeReadableByAnOlderVersionIsMadePrivateOnOpen) {
    ::umask(022);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toLocal8Bit().constData(), &db), SQLITE_OK);
        // SQLite can put off creating the file until its first use; writing a table makes sure
        // there is a 0644 file to find.
        sqlite3_exec(db, "CREATE TABLE old(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_EQ(fileMode(path), 0644);

    SqliteCloudDatabase db(path);
    EXPECT_EQ(statusNow(db).value, CloudAccountStatus::available);
    EXPECT_EQ(fileMode(path), 0600);
}

TEST_F(SqliteStore, UnopenableStoreReportsUndeterminedAndRefusesRequests) {
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(path));
    SqliteCloudDatabase db(path);

    EXPECT_EQ(statusNow(db).value, CloudAccountStatus::couldNotDetermine);
    EXPECT_TRUE(saveNow(db, note("R1", "K1")).error);
    EXPECT_TRUE(queryNow(db, everyTask()).error);
    EXPECT_TRUE(deleteNow(db, CloudRecordID{"R1", {}}).error);
    const auto zone = await<std::optional<CloudRecordZone>>([&](auto h) {
        db.saveRecordZone(CloudDatabaseScope::privateScope, CloudRecordZone{{"Z"}}, h);
    });
    EXPECT_TRUE(zone.error);
}

// The store's contract is tested for every backend (CloudStoreContractTest); these look at the
// file itself.
TEST_F(SqliteStore, UpdatesAndDeletesLeaveNoStaleRows) {
    SqliteCloudDatabase db(path);
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_FALSE(saveNow(db, note(name, QStringLiteral("key ") + name)).error);
    }
    // The update sets "name" but no "key". Record A must keep the key it had, or the query for
    // "key A" below finds nothing.
    CloudRecord update(QStringLiteral("Task"), CloudRecordID{"A", {}});
    update.setValue("name", QStringLiteral("second A"));
    ASSERT_FALSE(saveNow(db, update).error);
    EXPECT_EQ(sqlText(path, "SELECT count(*) FROM records"), "3");

    ASSERT_EQ(queryNow(db, byKey("key A")).value.size(), 1);
    ASSERT_FALSE(deleteNow(db, CloudRecordID{"A", {}}).error);
    ASSERT_FALSE(deleteNow(db, CloudRecordID{"B", {}}).error);
    EXPECT_TRUE(queryNow(db, byKey("key A")).value.isEmpty());
    // Three records were saved and two deleted, so the one lookup left belongs to C.
    EXPECT_EQ(sqlText(path, "SELECT count(*) FROM lookup"), "1") << "their lookups went too";
}
