#pragma once

#include "services/CloudDatabase.h"

#include <memory>

namespace quenzo {

// The embedded cloud database: records of any type and fields, in a private and a public
// database with zones, kept in one SQLite file (mode 0600, WAL). Requests run one after the
// other on the store's own worker thread, which also calls the handlers. The account is
// "available" when the file opened and "could not be determined" when it did not; while it is
// not available, saves, queries, deletes and zone saves answer an error.
class SqliteCloudDatabase : public CloudDatabase {
public:
    // The file name the application uses in its data folder.
    static inline const QString fileName = QStringLiteral("cloud-records.sqlite");

    explicit SqliteCloudDatabase(const QString& path);
    ~SqliteCloudDatabase() override;
    SqliteCloudDatabase(const SqliteCloudDatabase&) = delete;
    SqliteCloudDatabase& operator=(const SqliteCloudDatabase&) = delete;

    // Stops the worker after the request it is running, drops the requests still waiting (their
    // handlers are never called) and any that come later, then closes the file. Idempotent.
    void shutdown();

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
    struct Store;
    std::unique_ptr<Store> store_;
};

} // namespace quenzo
