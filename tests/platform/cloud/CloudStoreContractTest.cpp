// What every cloud database store answers, the embedded one and the server one alike.
#include "StoreAnswers.h"
#include "StoreBackends.h"

#include <atomic>

using namespace quenzo;
using namespace quenzo::test;

namespace {

template <typename Backend> class CloudStoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        // A null reason means the backend can be used. Skipping in SetUp keeps the test body from
        // running, so a test may call open() without checking again.
        if (const char* reason = backend.skipReason()) {
            GTEST_SKIP() << reason;
        }
    }
    // Built anew for each test. The record counts in the tests rely on it starting out without
    // records.
    Backend backend;
};

using Backends = ::testing::Types<SqliteBackend, PostgresBackend>;
// Runs each test below once per backend, so an expectation may only state what both of them do.
TYPED_TEST_SUITE(CloudStoreContract, Backends, BackendNames);

} // namespace

TYPED_TEST(CloudStoreContract, EveryValueKeepsItsKind) {
    // The fixture is a template base class, so its member is found only through `this->`.
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    // Values picked to break under a lossy conversion. 9007199254740993 is 2^53 + 1 and would turn
    // into 9007199254740992 on a trip through a double, 5e-324 is the smallest positive double,
    // and 1.0 has to stay a double although it could be written as the integer 1.
    const std::vector<std::pair<QString, CloudValue>> fields = {
        {"text", QStringLiteral("Grüße, 日本 \"quoted\" \\ \t|^")},
        {"empty", QString()},
        {"when", when},
        {"never", QDateTime()},
        {"count", qint64{-42}},
        {"large", qint64{9007199254740993}},
        {"smallest", std::numeric_limits<qint64>::min()},
        {"one", 1.0},
        {"fraction", 0.19999999999999996},
        {"tiny", 5e-324},
        {"huge", -1.7976931348623157e308},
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
        // Ends the test on a missing field, since the pointer is dereferenced next.
        ASSERT_NE(got, nullptr);
        // The index is the kind held by the variant. The empty string and the invalid date must
        // come back as text and as a date, not as missing fields.
        EXPECT_EQ(got->index(), value.index());
        EXPECT_TRUE(*got == value);
    }
    EXPECT_EQ(std::get<QDateTime>(*back.value("when")).toMSecsSinceEpoch(),
              when.toMSecsSinceEpoch())
        << "the instant, to the millisecond";
}

TYPED_TEST(CloudStoreContract, SavingAnExistingRecordUpdatesItInPlace) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    for (const char* name : {"A", "B", "C"}) {
        CloudRecord r = note(name, QStringLiteral("key ") + name);
        r.setValue("name", QStringLiteral("first ") + name);
        r.setValue("kept", qint64{7});
        ASSERT_FALSE(saveNow(db, r).error);
    }
    // Carries the identifier of A but only two fields, neither of them "key" nor "kept", so
    // whatever else A holds afterwards was merged from the first save.
    CloudRecord update(QStringLiteral("Task"), CloudRecordID{"A", {}});
    update.setValue("name", QStringLiteral("second A"));
    update.setValue("added", 2.5);
    ASSERT_FALSE(saveNow(db, update).error);

    const auto answer = queryNow(db, everyTask());
    // A stays in front; an update done as delete and insert would move it behind C.
    ASSERT_EQ(namesOf(answer.value), QStringList({"A", "B", "C"})) << "creation order kept";
    const CloudRecord& a = answer.value[0];
    EXPECT_TRUE(*a.value("name") == CloudValue(QStringLiteral("second A")));
    EXPECT_TRUE(*a.value("added") == CloudValue(2.5));
    EXPECT_TRUE(*a.value("kept") == CloudValue(qint64{7})) << "fields not given stay";
    EXPECT_TRUE(*a.value("key") == CloudValue(QStringLiteral("key A")));
}

TYPED_TEST(CloudStoreContract, KeysWithSqlMetacharactersMatchOnlyThemselves) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    // Each key is dangerous in its own way: quotes end a literal, % and _ are LIKE wildcards, $1
    // looks like a parameter and one entry imitates JSON. "a_c" and "abc" are both present,
    // because as a pattern the first would match the second as well.
    const QStringList keys = {"O'Brien",
                              "100%",
                              "%",
                              "_",
                              "a_c",
                              "abc",
                              "' OR '1'='1",
                              "x'); DROP TABLE records; --",
                              "$1",
                              "\"}, \"key\": {\"text\": \"abc",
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
        // The record name carries the index of its key, so "%" must find R2 alone and not all 13
        // records. The empty key has to find R12 and does not mean "no filter".
        EXPECT_EQ(namesOf(answer.value), QStringList({QStringLiteral("R%1").arg(i)}));
    }
    // No record has this key; taken as a pattern it would find "a_c" and "abc".
    EXPECT_TRUE(queryNow(db, byKey("a%")).value.isEmpty());
    // The full count shows that none of the keys ran as a statement.
    EXPECT_EQ(queryNow(db, everyTask()).value.size(), keys.size());
}

TYPED_TEST(CloudStoreContract, QueriesFollowValuesSavedBeforeAndAfterTheFirstQuery) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    ASSERT_FALSE(saveNow(db, note("R1", "A")).error);
    // The first query on "key" finds what was saved before it...
    EXPECT_EQ(namesOf(queryNow(db, byKey("A")).value), QStringList({"R1"}));

    // ...and later ones see every change of it.
    ASSERT_FALSE(saveNow(db, note("R2", "A")).error);
    // Moves R1 from key A to key B, so a lookup that only adds entries would still find it under
    // A.
    ASSERT_FALSE(saveNow(db, note("R1", "B")).error);
    // Saves R2 again with its key unchanged; it must be found under A once, neither lost nor
    // doubled.
    CloudRecord other = note("R2", "A");
    other.setValue("name", QStringLiteral("renamed"));
    ASSERT_FALSE(saveNow(db, other).error);

    EXPECT_EQ(namesOf(queryNow(db, byKey("A")).value), QStringList({"R2"}));
    EXPECT_EQ(namesOf(queryNow(db, byKey("B")).value), QStringList({"R1"}));
}

TYPED_TEST(CloudStoreContract, QueryByValueMatchesTheKindToo) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    CloudRecord r = note("R1", "K1");
    r.setValue("n", qint64{1});
    ASSERT_FALSE(saveNow(db, r).error);

    // Counts the records whose field equals the value, kind included.
    auto match = [&](const QString& field, CloudValue value) {
        return queryNow(db, CloudQuery{"Task", CloudPredicate::equals(field, value)}).value.size();
    };
    EXPECT_EQ(match("n", qint64{1}), 1);
    EXPECT_EQ(match("n", QStringLiteral("1")), 0);
    // 1 and 1.0 are equal as numbers in C++ but are different kinds here, so the stored integer
    // must not match.
    EXPECT_EQ(match("n", 1.0), 0);
    EXPECT_EQ(match("key", qint64{1}), 0);
}

TYPED_TEST(CloudStoreContract, DeleteRemovesTheRecordAndAnUnknownIdentifierIsAnError) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    ASSERT_FALSE(saveNow(db, note("R1", "K1")).error);
    ASSERT_FALSE(saveNow(db, note("R2", "K2")).error);
    // Queries by key before the delete, so that the empty answer afterwards shows the key lookup
    // has followed the removal.
    ASSERT_EQ(queryNow(db, byKey("K1")).value.size(), 1);

    const auto deleted = deleteNow(db, CloudRecordID{"R1", {}});
    EXPECT_FALSE(deleted.error);
    EXPECT_EQ(deleted.value, (CloudRecordID{"R1", {}}));
    EXPECT_EQ(namesOf(queryNow(db, everyTask()).value), QStringList({"R2"}));
    EXPECT_TRUE(queryNow(db, byKey("K1")).value.isEmpty());

    // Three ways to be unknown: already deleted, never saved, and the name of an existing record
    // paired with a zone it is not in.
    for (const CloudRecordID& unknown :
         {CloudRecordID{"R1", {}}, CloudRecordID{"nope", {}}, CloudRecordID{"R2", {"Other"}}}) {
        const auto again = deleteNow(db, unknown);
        ASSERT_TRUE(again.error);
        EXPECT_EQ(again.error->localizedDescription, "Record not found");
    }
    // R2 survives the attempt to delete its name in the zone "Other".
    EXPECT_EQ(queryNow(db, everyTask()).value.size(), 1);
}

TYPED_TEST(CloudStoreContract, ScopesTypesAndZonesKeepTheirRecordsApart) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    // P1, Q1 and Z1 share the key K, so only scope and zone can tell them apart.
    ASSERT_FALSE(saveNow(db, note("P1", "K"), CloudDatabaseScope::publicScope).error);
    ASSERT_FALSE(saveNow(db, note("Q1", "K")).error);
    ASSERT_FALSE(saveNow(db, CloudRecord("Other", {"O1", {}})).error);

    // A record in a zone that was never saved is refused.
    const CloudRecordZoneID sharing{QStringLiteral("SharingZone")};
    const auto refused = saveNow(db, note("Z1", "K", sharing));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->localizedDescription, "Zone not found");

    // Saving the zone makes it known to the private scope, after which the same record that was
    // refused is accepted.
    const auto zone = await<std::optional<CloudRecordZone>>([&](auto handler) {
        db.saveRecordZone(CloudDatabaseScope::privateScope, CloudRecordZone{sharing}, handler);
    });
    ASSERT_FALSE(zone.error);
    EXPECT_EQ(zone.value, CloudRecordZone{sharing});
    ASSERT_FALSE(saveNow(db, note("Z1", "K", sharing)).error);

    // Without a zone the query leaves Z1 out, although it lies in the same scope with the same
    // key.
    EXPECT_EQ(namesOf(queryNow(db, byKey("K")).value), QStringList({"Q1"}));
    EXPECT_EQ(namesOf(queryNow(db, byKey("K"), CloudDatabaseScope::publicScope).value),
              QStringList({"P1"}));
    const auto inZone = queryNow(db, byKey("K"), CloudDatabaseScope::privateScope, sharing);
    ASSERT_EQ(namesOf(inZone.value), QStringList({"Z1"}));
    EXPECT_EQ(inZone.value[0].recordID().zoneID, sharing);
    // An unknown zone is an error, not an empty answer.
    EXPECT_TRUE(queryNow(db, byKey("K"), CloudDatabaseScope::publicScope, sharing).error)
        << "the zone exists in the private database only";
}

TYPED_TEST(CloudStoreContract, AnswersArriveOnTheWorkerThread) {
    const auto store = this->backend.open();
    CloudDatabase& db = *store;
    const std::thread::id self = std::this_thread::get_id();
    // Entries in a braced list are evaluated from left to right, so R1 is saved before it is
    // queried and deleted.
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
        // The thread that answered the status request is the measure for the other five.
        EXPECT_EQ(t, threads.front()) << "one worker answers everything";
    }
}

TYPED_TEST(CloudStoreContract, UserDiscoveryFindsNoUserAndNeverLogsTheNumber) {
    const auto store = this->backend.open();
    // Capturing starts before the request, so that anything logged while it is handled is caught.
    testing::internal::CaptureStdout();
    const auto answer = await<std::optional<CloudUserIdentity>>(
        [&](auto h) { store->discoverUserIdentity("+4915112345678", h); });
    // Shut down before the captured text is read, so that it includes what the store writes while
    // closing.
    store->shutdown();
    const std::string out = testing::internal::GetCapturedStdout();

    // Finding nobody is a normal answer, with neither a value nor an error.
    EXPECT_FALSE(answer.value);
    EXPECT_FALSE(answer.error);
    // Searches without the leading "+49", so the number would also be found if it were logged in
    // another format.
    EXPECT_EQ(out.find("15112345678"), std::string::npos) << out;
}

TYPED_TEST(CloudStoreContract, RecordsOutliveTheStore) {
    {
        // This store is destroyed at the end of the block while the backend lives on, so the
        // second open() has to find the record in what the backend kept.
        const auto store = this->backend.open();
        ASSERT_FALSE(saveNow(*store, note("R1", "K1")).error);
    }
    const auto store = this->backend.open();
    EXPECT_EQ(namesOf(queryNow(*store, byKey("K1")).value), QStringList({"R1"}));
}

TYPED_TEST(CloudStoreContract, ManyRequestsWaitingTogetherAreAllAnswered) {
    const auto store = this->backend.open();
    constexpr int n = 3000;
    // Atomic because the callbacks add to it on the worker thread while this thread owns it.
    std::atomic<int> saved{0};
    for (int i = 0; i < n; ++i) {
        store->saveRecord(
            CloudDatabaseScope::privateScope,
            note(QStringLiteral("R%1").arg(i), QStringLiteral("K%1").arg(i)),
            [&](std::optional<CloudRecord> r, std::optional<CloudError> e) { saved += r && !e; });
    }
    // Queued last and answered in order, so its return means that the saves are done. The
    // callbacks refer to `saved` on this stack, so the wait also keeps that reference valid.
    const auto answer = queryNow(*store, everyTask());
    ASSERT_EQ(answer.value.size(), n) << "the query waited behind the saves";
    // Records come back in the order they were created, which makes R2999 the last.
    EXPECT_EQ(answer.value.back().recordID().recordName, QStringLiteral("R%1").arg(n - 1));
    EXPECT_EQ(saved.load(), n);
}

TYPED_TEST(CloudStoreContract, ShutdownDropsWaitingRequestsAndLaterOnes) {
    const auto store = this->backend.open();
    auto& db = *store;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> answered{0};
    std::promise<void> blocking;
    // Holds the worker inside this handler: it reports that it has started, then waits for
    // `release`, so requests made meanwhile have to queue.
    db.accountStatus([&, released](CloudAccountStatus, std::optional<CloudError>) {
        blocking.set_value();
        released.wait();
        ++answered;
    });
    // Without this wait the queries could be queued before the worker is known to be busy.
    blocking.get_future().wait();
    for (int i = 0; i < 3; ++i) {
        db.performQuery(CloudDatabaseScope::privateScope, everyTask(), std::nullopt,
                        [&](QList<CloudRecord>, std::optional<CloudError>) { ++answered; });
    }

    // Runs on its own thread because `release` is set further down; if shutdown waits for the
    // running handler, calling it here would never return.
    std::thread stopper([&] { db.shutdown(); });
    // Give the shutdown time to take the waiting requests before the worker is free.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release.set_value();
    stopper.join();
    // Made after shutdown has returned, so its handler must not be called either.
    db.accountStatus([&](CloudAccountStatus, std::optional<CloudError>) { ++answered; });

    // Of five requests, the three waiting queries and the late status request are dropped, which
    // leaves the one that held the worker.
    EXPECT_EQ(answered.load(), 1) << "only the request that was running";
}
