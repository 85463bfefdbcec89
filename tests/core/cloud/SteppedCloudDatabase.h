#pragma once

#include "services/CloudDatabase.h"

#include <QStringList>
#include <deque>
#include <map>

namespace quenzo::test {

// An in-memory cloud database whose requests wait until the test answers them, in any order.
// An answer is computed from the store as it is when answered. The account status and the
// requests are answered independently: requests go ahead whatever the status says.
class SteppedCloudDatabase : public CloudDatabase {
public:
    enum class Kind { status, save, query, remove, zone, user };

    // What account status requests answer: a raw status value, or an error.
    int statusValue = static_cast<int>(CloudAccountStatus::available);
    std::optional<QString> statusError;

    // The next `count` requests of `kind` answer an error with this description.
    void failNext(Kind kind, const QString& description, int count = 1);
    // The next `count` saves answer neither a record nor an error.
    void answerSavesEmpty(int count = 1) { emptySaves_ += count; }

    // The store itself, for set-up and checks; no request involved.
    void put(CloudRecord record, CloudDatabaseScope scope = CloudDatabaseScope::privateScope);
    QList<CloudRecord> stored(CloudDatabaseScope scope = CloudDatabaseScope::privateScope) const;
    QStringList zoneNames(CloudDatabaseScope scope) const;

    size_t pending() const { return pending_.size(); }
    size_t pending(Kind kind) const;
    int issued(Kind kind) const;
    // The phone numbers user discovery was asked for.
    QStringList discoveredPhones;

    // Answers the oldest waiting request (of `kind`); false when there is none.
    bool answerNext();
    bool answerNext(Kind kind);
    // Answers requests, including those issued meanwhile, until none waits; returns how many.
    size_t answerAll();
    // True while a handler runs: what "on the cloud service's thread" means in these tests.
    bool answering() const { return answering_; }

    void accountStatus(StatusHandler handler) override;
    void saveRecord(CloudDatabaseScope scope, CloudRecord record, SaveHandler handler) override;
    void performQuery(CloudDatabaseScope scope, CloudQuery query,
                      std::optional<CloudRecordZoneID> zone, QueryHandler handler) override;
    void deleteRecord(CloudDatabaseScope scope, CloudRecordID recordID,
                      DeleteHandler handler) override;
    void saveRecordZone(CloudDatabaseScope scope, CloudRecordZone zone,
                        ZoneHandler handler) override;
    void discoverUserIdentity(const QString& phoneNumber, UserHandler handler) override;

private:
    struct Request {
        Kind kind;
        std::function<void()> answer;
    };
    void issue(Kind kind, std::function<void()> answer);
    std::optional<CloudError> injectedFailure(Kind kind);
    void run(std::deque<Request>::iterator it);

    std::deque<Request> pending_;
    std::map<Kind, int> issued_;
    std::map<Kind, std::deque<QString>> failures_;
    int emptySaves_ = 0;
    std::map<CloudDatabaseScope, QList<CloudRecord>> records_;
    std::map<CloudDatabaseScope, QStringList> zones_;
    bool answering_ = false;
};

} // namespace quenzo::test
