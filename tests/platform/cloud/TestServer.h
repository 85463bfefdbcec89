#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quenzo::test {

// A PostgreSQL server the test script started for the run (scripts/with-postgres), found through
// the QUENZO_TEST_PG_* variables; there is none when they are not set.
struct TestServer {
    QString connectionString; // host, port and password file
    QString user;             // a role that may make databases
    QString otherUser;        // a second such role
    QString restrictedUser;   // a role that may only connect
    QString control;          // stops and starts the server (the spare one only)

    static std::optional<TestServer> main();
    // The spare server, which a test may stop and start again.
    static std::optional<TestServer> spare();
    static inline const char* skipReason =
        "no PostgreSQL server given (scripts/test starts one and sets QUENZO_TEST_PG_CONNINFO)";

    // Runs the control script with "stop" or "start"; true when it succeeded.
    bool runControl(const QString& what) const;
};

// A database of its own on the server for one test, made by `server.user`, which the other
// roles may use as the application's roles do (the restricted one only connects). Dropped at
// the end; every connection to it must be closed first.
class TestDatabase {
public:
    explicit TestDatabase(TestServer server);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const TestServer& server() const { return server_; }
    // A connection string for `user` to this database.
    QString connectionString(const QString& user) const;
    // Runs one statement as `user`; the server's error message, or nothing when it succeeded.
    std::optional<QString> execute(const QString& user, const QString& sql) const;

private:
    TestServer server_;
    QString name_;
};

} // namespace quenzo::test
