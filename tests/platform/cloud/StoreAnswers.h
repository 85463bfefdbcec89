/*
 * Turns the store's callback interface into plain blocking calls for tests. `await` hands a
 * handler to the request, sleeps until it is called and returns value, error and answering thread
 * together as an `Answer`; the save, query, delete and status helpers wrap it for one kind of
 * request each. The remaining helpers build matching "Task" records and queries, so that a `note`
 * saved with some key is found by `byKey` with the same key.
 */
#pragma once

#include "services/CloudDatabase.h"

#include <QStringList>

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace quenzo::test {

// The answer of one request to the store, waited for on the calling thread.
template <typename Value> struct Answer {
    Value value{};
    std::optional<CloudError> error;
    std::thread::id thread;
};

// Issues a request through `issue(handler)` and waits for its answer.
template <typename Value, typename Issue> Answer<Value> await(Issue issue) {
    // The handler shares ownership of the promise: it stays copyable, which a promise itself is
    // not, and an answer arriving after the timeout still finds a live promise. The handler may
    // run once only, as a second `set_value` throws.
    auto promise = std::make_shared<std::promise<Answer<Value>>>();
    auto future = promise->get_future();
    issue([promise](Value value, std::optional<CloudError> error) {
        promise->set_value(
            Answer<Value>{std::move(value), std::move(error), std::this_thread::get_id()});
    });
    // The wait runs no event loop, so a store that needed this thread's loop to deliver its answer
    // would time out here.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within 10 s";
        return {};
    }
    return future.get();
}

inline Answer<std::optional<CloudRecord>>
saveNow(CloudDatabase& db, CloudRecord record,
        CloudDatabaseScope scope = CloudDatabaseScope::privateScope) {
    // `await` calls the lambda once, before it waits, so capturing by reference and moving the
    // record out are both fine.
    return await<std::optional<CloudRecord>>(
        [&](auto handler) { db.saveRecord(scope, std::move(record), handler); });
}

inline Answer<QList<CloudRecord>>
queryNow(CloudDatabase& db, CloudQuery query,
         CloudDatabaseScope scope = CloudDatabaseScope::privateScope,
         std::optional<CloudRecordZoneID> zone = std::nullopt) {
    return await<QList<CloudRecord>>(
        [&](auto handler) { db.performQuery(scope, std::move(query), zone, handler); });
}

inline Answer<std::optional<CloudRecordID>>
deleteNow(CloudDatabase& db, CloudRecordID id,
          CloudDatabaseScope scope = CloudDatabaseScope::privateScope) {
    return await<std::optional<CloudRecordID>>(
        [&](auto handler) { db.deleteRecord(scope, std::move(id), handler); });
}

inline Answer<CloudAccountStatus> statusNow(CloudDatabase& db) {
    return await<CloudAccountStatus>([&](auto handler) { db.accountStatus(handler); });
}

inline CloudRecord note(const QString& name, const QString& key, CloudRecordZoneID zone = {}) {
    CloudRecord r(QStringLiteral("Task"), CloudRecordID{name, std::move(zone)});
    r.setValue(QStringLiteral("key"), key);
    return r;
}

inline CloudQuery byKey(const QString& key) {
    return CloudQuery{QStringLiteral("Task"), CloudPredicate::equals(QStringLiteral("key"), key)};
}

inline CloudQuery everyTask() {
    return CloudQuery{QStringLiteral("Task"), CloudPredicate::truePredicate()};
}

inline QStringList namesOf(const QList<CloudRecord>& records) {
    QStringList names;
    for (const CloudRecord& r : records) {
        names << r.recordID().recordName;
    }
    return names;
}

} // namespace quenzo::test
