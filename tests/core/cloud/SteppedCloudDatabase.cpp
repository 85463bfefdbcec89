/*
 * Stores each request as a closure in a queue and runs it when the test asks for an answer. The
 * operations capture their arguments and hand them to issue(), which counts and queues them; the
 * answerNext() overloads pick a request and run() executes it. Records, zones and injected
 * failures are looked up inside the closure, so changes made while a request waits affect its
 * answer.
 */
#include "SteppedCloudDatabase.h"

namespace quenzo::test {

// Failures queue up per kind and are taken when a request is answered, so they also reach requests
// that were already waiting.
void SteppedCloudDatabase::failNext(Kind kind, const QString& description, int count) {
    for (int i = 0; i < count; ++i) {
        failures_[kind].push_back(description);
    }
}

void SteppedCloudDatabase::put(CloudRecord record, CloudDatabaseScope scope) {
    // Appends without looking for a record of the same ID. The order of insertion is the order
    // stored() returns.
    records_[scope].append(std::move(record));
}

QList<CloudRecord> SteppedCloudDatabase::stored(CloudDatabaseScope scope) const {
    const auto it = records_.find(scope);
    return it == records_.end() ? QList<CloudRecord>{} : it->second;
}

QStringList SteppedCloudDatabase::zoneNames(CloudDatabaseScope scope) const {
    const auto it = zones_.find(scope);
    return it == zones_.end() ? QStringList{} : it->second;
}

size_t SteppedCloudDatabase::pending(Kind kind) const {
    size_t n = 0;
    for (const Request& r : pending_) {
        n += r.kind == kind ? 1 : 0;
    }
    return n;
}

// Counts requests since construction and does not drop when they are answered, unlike pending().
int SteppedCloudDatabase::issued(Kind kind) const {
    const auto it = issued_.find(kind);
    return it == issued_.end() ? 0 : it->second;
}

void SteppedCloudDatabase::issue(Kind kind, std::function<void()> answer) {
    ++issued_[kind];
    pending_.push_back(Request{kind, std::move(answer)});
}

std::optional<CloudError> SteppedCloudDatabase::injectedFailure(Kind kind) {
    auto& queue = failures_[kind];
    if (queue.empty()) {
        return std::nullopt;
    }
    // Each failure serves one request, oldest first.
    CloudError error{queue.front()};
    queue.pop_front();
    return error;
}

void SteppedCloudDatabase::run(std::deque<Request>::iterator it) {
    // The closure is moved out and its entry erased before it runs, because a handler may issue
    // new requests, and growing the deque invalidates iterators. The request being answered thus
    // no longer counts as pending.
    std::function<void()> answer = std::move(it->answer);
    pending_.erase(it);
    answering_ = true;
    answer();
    answering_ = false;
}

bool SteppedCloudDatabase::answerNext() {
    if (pending_.empty()) {
        return false;
    }
    run(pending_.begin());
    return true;
}

bool SteppedCloudDatabase::answerNext(Kind kind) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->kind == kind) {
            // The loop must end here, since run() erases the entry that the iterator points to.
            run(it);
            return true;
        }
    }
    return false;
}

size_t SteppedCloudDatabase::answerAll() {
    size_t n = 0;
    while (answerNext()) {
        ++n;
    }
    return n;
}

void SteppedCloudDatabase::accountStatus(StatusHandler handler) {
    issue(Kind::status, [this, handler = std::move(handler)] {
        // Read afresh for each answer and not used up: the error holds for all status requests
        // until the test clears it.
        if (statusError) {
            handler(CloudAccountStatus::couldNotDetermine, CloudError{*statusError});
        } else {
            handler(static_cast<CloudAccountStatus>(statusValue), std::nullopt);
        }
    });
}

void SteppedCloudDatabase::saveRecord(CloudDatabaseScope scope, CloudRecord record,
                                      SaveHandler handler) {
    issue(Kind::save, [this, scope, record = std::move(record), handler = std::move(handler)] {
        // An injected error goes before an empty answer and does not use one up. With one of each
        // set, the first save errors, the second answers nothing and the third reaches the store.
        if (auto error = injectedFailure(Kind::save)) {
            handler(std::nullopt, error);
            return;
        }
        if (emptySaves_ > 0) {
            --emptySaves_;
            handler(std::nullopt, std::nullopt);
            return;
        }
        QList<CloudRecord>& list = records_[scope];
        for (CloudRecord& existing : list) {
            if (existing.recordID() == record.recordID()) {
                // Merges field by field: fields the incoming record lacks keep their old values,
                // and the record keeps its place in the list.
                for (const auto& [name, value] : record.fields()) {
                    existing.setValue(name, value);
                }
                handler(existing, std::nullopt);
                return;
            }
        }
        list.append(record);
        handler(record, std::nullopt);
    });
}

void SteppedCloudDatabase::performQuery(CloudDatabaseScope scope, CloudQuery query,
                                        std::optional<CloudRecordZoneID> zone,
                                        QueryHandler handler) {
    // Without a zone the query covers only the default-constructed zone ID, not all zones.
    issue(Kind::query, [this, scope, query = std::move(query),
                        zone = zone.value_or(CloudRecordZoneID{}), handler = std::move(handler)] {
        if (auto error = injectedFailure(Kind::query)) {
            handler({}, error);
            return;
        }
        QList<CloudRecord> found;
        for (const CloudRecord& r : records_[scope]) {
            if (r.recordType() != query.recordType || r.recordID().zoneID != zone) {
                continue;
            }
            if (query.predicate.kind == CloudPredicate::Kind::fieldEquals) {
                const CloudValue* v = r.value(query.predicate.field);
                // A record that lacks the field does not match, whatever value is asked for.
                if (v == nullptr || *v != query.predicate.value) {
                    continue;
                }
            }
            found.append(r);
        }
        handler(found, std::nullopt);
    });
}

void SteppedCloudDatabase::deleteRecord(CloudDatabaseScope scope, CloudRecordID recordID,
                                        DeleteHandler handler) {
    issue(Kind::remove,
          [this, scope, recordID = std::move(recordID), handler = std::move(handler)] {
              if (auto error = injectedFailure(Kind::remove)) {
                  handler(std::nullopt, error);
                  return;
              }
              // Removes the first record with this ID; if none has it, the answer is an error, so
              // deleting a single record twice fails the second time.
              QList<CloudRecord>& list = records_[scope];
              for (qsizetype i = 0; i < list.size(); ++i) {
                  if (list[i].recordID() == recordID) {
                      list.removeAt(i);
                      handler(recordID, std::nullopt);
                      return;
                  }
              }
              handler(std::nullopt, CloudError{QStringLiteral("Record not found")});
          });
}

void SteppedCloudDatabase::saveRecordZone(CloudDatabaseScope scope, CloudRecordZone zone,
                                          ZoneHandler handler) {
    issue(Kind::zone, [this, scope, zone = std::move(zone), handler = std::move(handler)] {
        if (auto error = injectedFailure(Kind::zone)) {
            handler(std::nullopt, error);
            return;
        }
        // Keeps just the name, and saving the same zone twice lists it twice.
        zones_[scope].append(zone.zoneID.zoneName);
        handler(zone, std::nullopt);
    });
}

void SteppedCloudDatabase::discoverUserIdentity(const QString& phoneNumber, UserHandler handler) {
    // Noted when the request is issued, so the number shows up before any answer. The answer
    // itself brings neither a user nor an error.
    discoveredPhones.append(phoneNumber);
    issue(Kind::user, [handler = std::move(handler)] { handler(std::nullopt, std::nullopt); });
}

} // namespace quenzo::test
