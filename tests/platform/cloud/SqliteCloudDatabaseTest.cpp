#include "FileMode.h"
#include "StoreAnswers.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace quenzo;
using namespace quenzo::test;

namespace {

CloudRecord note(const QString& name, const QString& key, CloudRecordZoneID zone = {}) {
    CloudRecord r(QStringLiteral("Task"), CloudRecordID{name, std::move(zone)});
    r.setValue(QStringLiteral("key"), key);
    return r;
}

CloudQuery byKey(const QString& key) {
    return CloudQuery{QStringLiteral("Task"), CloudPredicate::equals(QStringLiteral("key"), key)};
}

CloudQuery everyTask() {
    return CloudQuery{QStringLiteral("Task"), CloudPredicate::truePredicate()};
}

QStringList namesOf(const QList<CloudRecord>& records) {
    QStringList names;
    for (const CloudRecord& r : records) {
        names << r.recordID().recordName;
    }
    return names;
}

// A second connection to the file, to look at what landed on disk.
QString sqlText(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

class SqliteStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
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
    EXPECT_EQ(sqlText(path, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqliteStore, AFileMadeReadableByAnOlderVersionIsMadePrivateOnOpen) {
    ::umask(022);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toLocal8Bit().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE old(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_EQ(fileMode(path), 0644);

    SqliteCloudDatabase db(path);
    EXPECT_EQ(statusNow(db).value, CloudAccountStatus::available);
    EXPECT_EQ(fileMode(path), 0600);
}

TEST_F(SqliteStore, EveryValueKeepsItsKind) {
    SqliteCloudDatabase db(path);
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const std::vector<std::pair<QString, CloudValue>> fields = {
        {"text", QStringLiteral("Grüße, 日本")},
        {"empty", QString()},
        {"when", when},
        {"count", qint64{-42}},
        {"large", qint64{9007199254740993}},
        {"one", 1.0},
        {"fraction", 0.19999999999999996},
        {"flag", qint64{1}},
        // Looks like a number, stays text.
        {"digits", QStringLiteral("007")},
    };
    CloudRecord r = note("R1", "K1");
    for (const auto& [name, value] : fields) {
        r.setValue(name, value);
    }
    ASSERT_FALSE(saveNow(db, r).error);

    const auto answer = queryNow(db, everyTask());
    ASSERT_FALSE(answer.error);
    ASSERT_EQ(answer.value.size(), 1);
    const CloudRecord& back = answer.value[0];
    EXPECT_EQ(back.recordType(), "Task");
    EXPECT_EQ(back.recordID(), r.recordID());
    for (const auto& [name, value] : fields) {
        SCOPED_TRACE(name.toStdString());
        const CloudValue* got = back.value(name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->index(), value.index());
        EXPECT_TRUE(*got == value);
    }
}

TEST_F(SqliteStore, SavingAnExistingRecordUpdatesItInPlace) {
    SqliteCloudDatabase db(path);
    for (const char* name : {"A", "B", "C"}) {
        CloudRecord r = note(name, QStringLiteral("key ") + name);
        r.setValue("name", QStringLiteral("first ") + name);
        r.setValue("kept", qint64{7});
        ASSERT_FALSE(saveNow(db, r).error);
    }
    CloudRecord update(QStringLiteral("Task"), CloudRecordID{"A", {}});
    update.setValue("name", QStringLiteral("second A"));
    update.setValue("added", 2.5);
    ASSERT_FALSE(saveNow(db, update).error);

    const auto answer = queryNow(db, everyTask());
    ASSERT_EQ(namesOf(answer.value), QStringList({"A", "B", "C"})) << "creation order kept";
    const CloudRecord& a = answer.value[0];
    EXPECT_TRUE(*a.value("name") == CloudValue(QStringLiteral("second A")));
    EXPECT_TRUE(*a.value("added") == CloudValue(2.5));
    EXPECT_TRUE(*a.value("kept") == CloudValue(qint64{7})) << "fields not given stay";
    EXPECT_TRUE(*a.value("key") == CloudValue(QStringLiteral("key A")));
    EXPECT_EQ(sqlText(path, "SELECT count(*) FROM records"), "3");
}

TEST_F(SqliteStore, KeysWithSqlMetacharactersMatchOnlyThemselves) {
    SqliteCloudDatabase db(path);
    const QStringList keys = {"O'Brien",
                              "100%",
                              "%",
                              "_",
                              "a_c",
                              "abc",
                              "' OR '1'='1",
                              "x'); DROP TABLE records; --",
                              "semi;colon",
                              "back\\slash",
                              ""};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        ASSERT_FALSE(saveNow(db, note(QStringLiteral("R%1").arg(i), keys[i])).error);
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        const auto answer = queryNow(db, byKey(keys[i]));
        ASSERT_FALSE(answer.error);
        EXPECT_EQ(namesOf(answer.value), QStringList({QStringLiteral("R%1").arg(i)}));
    }
    EXPECT_TRUE(queryNow(db, byKey("a%")).value.isEmpty());
    EXPECT_EQ(queryNow(db, everyTask()).value.size(), keys.size());
}

TEST_F(SqliteStore, QueriesFollowValuesSavedBeforeAndAfterTheFirstQuery) {
    SqliteCloudDatabase db(path);
    ASSERT_FALSE(saveNow(db, note("R1", "A")).error);
    // The first query on "key" finds what was saved before it...
    EXPECT_EQ(namesOf(queryNow(db, byKey("A")).value), QStringList({"R1"}));

    // ...and later ones see every change of it.
    ASSERT_FALSE(saveNow(db, note("R2", "A")).error);
    ASSERT_FALSE(saveNow(db, note("R1", "B")).error);
    CloudRecord other = note("R2", "A");
    other.setValue("name", QStringLiteral("renamed"));
    ASSERT_FALSE(saveNow(db, other).error);

    EXPECT_EQ(namesOf(queryNow(db, byKey("A")).value), QStringList({"R2"}));
    EXPECT_EQ(namesOf(queryNow(db, byKey("B")).value), QStringList({"R1"}));
}

TEST_F(SqliteStore, QueryByValueMatchesTheKindToo) {
    SqliteCloudDatabase db(path);
    CloudRecord r = note("R1", "K1");
    r.setValue("n", qint64{1});
    ASSERT_FALSE(saveNow(db, r).error);

    auto match = [&](CloudValue value) {
        return queryNow(db, CloudQuery{"Task", CloudPredicate::equals("n", value)}).value.size();
    };
    EXPECT_EQ(match(qint64{1}), 1);
    EXPECT_EQ(match(QStringLiteral("1")), 0);
    EXPECT_EQ(match(1.0), 0);
}

TEST_F(SqliteStore, DeleteRemovesTheRecordAndAnUnknownIdentifierIsAnError) {
    SqliteCloudDatabase db(path);
    ASSERT_FALSE(saveNow(db, note("R1", "K1")).error);
    ASSERT_FALSE(saveNow(db, note("R2", "K2")).error);
    ASSERT_EQ(queryNow(db, byKey("K1")).value.size(), 1);

    const auto deleted = deleteNow(db, CloudRecordID{"R1", {}});
    EXPECT_FALSE(deleted.error);
    EXPECT_EQ(deleted.value, (CloudRecordID{"R1", {}}));
    EXPECT_EQ(namesOf(queryNow(db, everyTask()).value), QStringList({"R2"}));
    EXPECT_TRUE(queryNow(db, byKey("K1")).value.isEmpty());
    EXPECT_EQ(sqlText(path, "SELECT count(*) FROM lookup"), "1") << "its lookup went too";

    for (const CloudRecordID& unknown :
         {CloudRecordID{"R1", {}}, CloudRecordID{"nope", {}}, CloudRecordID{"R2", {"Other"}}}) {
        const auto again = deleteNow(db, unknown);
        ASSERT_TRUE(again.error);
        EXPECT_EQ(again.error->localizedDescription, "Record not found");
    }
    EXPECT_EQ(queryNow(db, everyTask()).value.size(), 1);
}

TEST_F(SqliteStore, ScopesTypesAndZonesKeepTheirRecordsApart) {
    SqliteCloudDatabase db(path);
    ASSERT_FALSE(saveNow(db, note("P1", "K"), CloudDatabaseScope::publicScope).error);
    ASSERT_FALSE(saveNow(db, note("Q1", "K")).error);
    ASSERT_FALSE(saveNow(db, CloudRecord("Other", {"O1", {}})).error);

    // A record in a zone that was never saved is refused.
    const CloudRecordZoneID sharing{QStringLiteral("SharingZone")};
    const auto refused = saveNow(db, note("Z1", "K", sharing));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->localizedDescription, "Zone not found");

    const auto zone = await<std::optional<CloudRecordZone>>([&](auto handler) {
        db.saveRecordZone(CloudDatabaseScope::privateScope, CloudRecordZone{sharing}, handler);
    });
    ASSERT_FALSE(zone.error);
    EXPECT_EQ(zone.value, CloudRecordZone{sharing});
    ASSERT_FALSE(saveNow(db, note("Z1", "K", sharing)).error);

    EXPECT_EQ(namesOf(queryNow(db, byKey("K")).value), QStringList({"Q1"}));
    EXPECT_EQ(namesOf(queryNow(db, byKey("K"), CloudDatabaseScope::publicScope).value),
              QStringList({"P1"}));
    const auto inZone = queryNow(db, byKey("K"), CloudDatabaseScope::privateScope, sharing);
    ASSERT_EQ(namesOf(inZone.value), QStringList({"Z1"}));
    EXPECT_EQ(inZone.value[0].recordID().zoneID, sharing);
    EXPECT_TRUE(queryNow(db, byKey("K"), CloudDatabaseScope::publicScope, sharing).error)
        << "the zone exists in the private database only";
}

TEST_F(SqliteStore, AnswersArriveOnTheWorkerThread) {
    SqliteCloudDatabase db(path);
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::thread::id> threads = {
        statusNow(db).thread,
        saveNow(db, note("R1", "K1")).thread,
        queryNow(db, everyTask()).thread,
        deleteNow(db, CloudRecordID{"R1", {}}).thread,
        await<std::optional<CloudRecordZone>>([&](auto h) {
            db.saveRecordZone(CloudDatabaseScope::privateScope, CloudRecordZone{{"Z"}}, h);
        }).thread,
        await<std::optional<CloudUserIdentity>>([&](auto h) {
            db.discoverUserIdentity("+10000000000", h);
        }).thread,
    };
    for (const std::thread::id t : threads) {
        EXPECT_NE(t, self) << "never inside the call, never on the caller's thread";
        EXPECT_EQ(t, threads.front()) << "one worker answers everything";
    }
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

TEST_F(SqliteStore, UserDiscoveryFindsNoUserAndNeverLogsTheNumber) {
    SqliteCloudDatabase db(path);
    testing::internal::CaptureStdout();
    const auto answer = await<std::optional<CloudUserIdentity>>(
        [&](auto h) { db.discoverUserIdentity("+4915112345678", h); });
    db.shutdown();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(answer.value);
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(out.find("15112345678"), std::string::npos) << out;
}

TEST_F(SqliteStore, RecordsOutliveTheStore) {
    {
        SqliteCloudDatabase db(path);
        ASSERT_FALSE(saveNow(db, note("R1", "K1")).error);
    }
    SqliteCloudDatabase db(path);
    EXPECT_EQ(namesOf(queryNow(db, byKey("K1")).value), QStringList({"R1"}));
}

TEST_F(SqliteStore, ShutdownDropsWaitingRequestsAndLaterOnes) {
    SqliteCloudDatabase db(path);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> answered{0};
    std::promise<void> blocking;
    db.accountStatus([&, released](CloudAccountStatus, std::optional<CloudError>) {
        blocking.set_value();
        released.wait();
        ++answered;
    });
    blocking.get_future().wait();
    for (int i = 0; i < 3; ++i) {
        db.performQuery(CloudDatabaseScope::privateScope, everyTask(), std::nullopt,
                        [&](QList<CloudRecord>, std::optional<CloudError>) { ++answered; });
    }

    std::thread stopper([&] { db.shutdown(); });
    // Give the shutdown time to take the waiting requests before the worker is free.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release.set_value();
    stopper.join();
    db.accountStatus([&](CloudAccountStatus, std::optional<CloudError>) { ++answered; });

    EXPECT_EQ(answered.load(), 1) << "only the request that was running";
}
