/*
 * Connects the tests to a PostgreSQL server described by environment variables and gives each
 * `TestDatabase` object a database of its own. The constructor creates and grants it, the
 * destructor drops it, and both work through `run`, which opens a fresh connection for one SQL
 * string and closes it again. Session state therefore does not carry over from one `execute` to
 * the next.
 */
#include "TestServer.h"

#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

namespace quenzo::test {

namespace {

std::optional<TestServer> fromEnvironment(const char* variable) {
    const QString connection = qEnvironmentVariable(variable);
    // Unset and empty count the same: no server, which lets callers skip their tests.
    if (connection.isEmpty()) {
        return std::nullopt;
    }
    return TestServer{connection, qEnvironmentVariable("QUENZO_TEST_PG_USER"),
                      qEnvironmentVariable("QUENZO_TEST_PG_OTHER_USER"),
                      qEnvironmentVariable("QUENZO_TEST_PG_RESTRICTED_USER"),
                      qEnvironmentVariable("QUENZO_TEST_PG_SPARE_CONTROL")};
}

std::optional<QString> run(const QString& connection, const QString& sql) {
    PGconn* c = PQconnectdb(connection.toUtf8().constData());
    std::optional<QString> error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(c));
    } else {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            // The message belongs to the result, so it is copied before `PQclear` frees it.
            error = QString::fromUtf8(PQresultErrorMessage(r));
        }
        PQclear(r);
    }
    // Needed after a failed connection too, since libpq hands out an object for that as well.
    PQfinish(c);
    return error;
}

} // namespace

std::optional<TestServer> TestServer::main() {
    return fromEnvironment("QUENZO_TEST_PG_CONNINFO");
}

std::optional<TestServer> TestServer::spare() {
    return fromEnvironment("QUENZO_TEST_PG_SPARE_CONNINFO");
}

bool TestServer::runControl(const QString& what) const {
    // Waits for the script to end; a script that cannot start or that crashes gives a negative
    // code and so counts as failure.
    return !control.isEmpty() && QProcess::execute(control, {what}) == 0;
}

TestDatabase::TestDatabase(TestServer server)
    : server_(std::move(server)) {
    // The process id keeps parallel test processes apart, the counter keeps databases within one
    // process apart: process 4711 makes quenzo_test_4711_1, then quenzo_test_4711_2.
    static std::atomic<int> made{0};
    name_ = QStringLiteral("quenzo_test_%1_%2").arg(::getpid()).arg(++made);
    // Goes through the "postgres" database, because the new one does not exist yet and PostgreSQL
    // cannot drop the database a connection is using.
    const QString admin = server_.connectionString + " dbname=postgres user=" + server_.user;
    if (auto error = run(admin, "CREATE DATABASE " + name_)) {
        ADD_FAILURE() << "cannot make the test database: " << error->toStdString();
    }
    // As an administrator sets the application's roles up: they may make their schemas.
    if (auto error = run(admin, "GRANT CREATE ON DATABASE " + name_ + " TO " + server_.user + ", " +
                                    server_.otherUser)) {
        ADD_FAILURE() << "cannot grant the test database: " << error->toStdString();
    }
}

TestDatabase::~TestDatabase() {
    const QString admin = server_.connectionString + " dbname=postgres user=" + server_.user;
    if (auto error = run(admin, "DROP DATABASE IF EXISTS " + name_)) {
        ADD_FAILURE() << "cannot drop the test database: " << error->toStdString();
    }
}

QString TestDatabase::connectionString(const QString& user) const {
    return server_.connectionString + " dbname=" + name_ + " user=" + user;
}

std::optional<QString> TestDatabase::execute(const QString& user, const QString& sql) const {
    return run(connectionString(user), sql);
}

} // namespace quenzo::test
