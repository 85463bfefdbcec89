#pragma once

#include "services/CloudDatabase.h"

#include <memory>

namespace quenzo {

// The cloud database on a PostgreSQL server, reached through libpq by a connection string (the
// application's names the service "quenzo"). The tables are made on first use. Each role's
// private records and zones live in a schema of its own, named after the role, which no other
// role can reach; the public records live in one shared table that every role reads and whose
// rows only the role that wrote them may change. Fields are kept as JSON with their kind.
//
// Requests run on the store's own worker thread, which also calls the handlers, after the
// transaction they ran in has ended; the requests waiting together go to the server in one
// pipelined transaction. The account is "available" once connected when the role can use its
// tables, "no account" when the server refuses the login, "restricted" when the role lacks the
// rights on its tables and "could not be determined" when the server cannot be reached. A
// connection to a host other than a local socket or the loopback address is refused unless it
// verifies the server (sslmode verify-ca or verify-full); the refusal is the account status's
// error. A connection lost during a request answers that request with an error; the next
// request connects again.
class PostgresCloudDatabase : public CloudDatabase {
public:
    // The libpq service that points the application at a server.
    static inline const QString serviceName = QStringLiteral("quenzo");

    explicit PostgresCloudDatabase(QString connectionString);
    ~PostgresCloudDatabase() override;
    PostgresCloudDatabase(const PostgresCloudDatabase&) = delete;
    PostgresCloudDatabase& operator=(const PostgresCloudDatabase&) = delete;

    // Stops the worker after the requests it is running, drops the requests still waiting (their
    // handlers are never called) and any that come later, then closes the connection. Idempotent.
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
