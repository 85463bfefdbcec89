/*
 * Stores cloud records in PostgreSQL through libpq, on one worker thread that owns the connection.
 * The public methods turn a call into a Request of prepared steps plus two answers and post it to
 * the queue. The worker takes a batch, connects if needed, and sends it as one pipelined
 * transaction; if a step fails, the batch runs again with its requests apart. Handlers are then
 * called on the worker thread, in batch order. A connection must pass the target checks, the
 * login, the table setup and the preparing of statements, in that order, before a batch uses it.
 */
#include "platform/cloud/PostgresCloudDatabase.h"

#include "platform/cloud/CloudRequestQueue.h"
#include "platform/cloud/PostgresFields.h"
#include "platform/cloud/PostgresTarget.h"
#include "services/Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <libpq-fe.h>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quenzo {

namespace {

// Made on first use, in one transaction under a lock, so that roles starting together do not
// race. A role's own schema must belong to it: a schema or table of that name made by another
// role would let that role read along, so the role is then refused as lacking the rights.
// The key is a column of its own and pages keep room, so that a push that overwrites a record
// leaves its indexes alone.
const char* const setupSql = R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(7301993001);
DO $setup$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = current_user) THEN
        EXECUTE format('CREATE SCHEMA %I', current_user);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_namespace
                   WHERE nspname = current_user AND pg_get_userbyid(nspowner) = current_user) THEN
        RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
            MESSAGE = 'the schema of the role belongs to another role';
    END IF;
    -- The owner of the shared tables could run code as anyone who uses them (a trigger, a
    -- policy), so only the database's owner or a superuser makes them.
    IF to_regnamespace('quenzo_public') IS NULL AND (
           (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)
           OR (SELECT pg_get_userbyid(datdba) FROM pg_database
               WHERE datname = current_database()) = current_user) THEN
        CREATE SCHEMA quenzo_public;
        GRANT USAGE ON SCHEMA quenzo_public TO PUBLIC;
    END IF;
    IF to_regnamespace('quenzo_public') IS NOT NULL
       AND (SELECT pg_get_userbyid(nspowner) FROM pg_namespace
            WHERE nspname = 'quenzo_public') = current_user
       AND to_regclass('quenzo_public.shared_records') IS NULL THEN
        CREATE TABLE quenzo_public.shared_zones(
            name text PRIMARY KEY,
            owner name NOT NULL DEFAULT current_user);
        CREATE TABLE quenzo_public.shared_records(
            id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            owner name NOT NULL DEFAULT current_user,
            zone text NOT NULL,
            name text NOT NULL,
            type text NOT NULL,
            fields jsonb NOT NULL,
            key jsonb GENERATED ALWAYS AS (fields -> 'key') STORED,
            UNIQUE (zone, name)) WITH (fillfactor = 50);
        CREATE INDEX shared_records_key ON quenzo_public.shared_records(type, zone, key);
        ALTER TABLE quenzo_public.shared_zones ENABLE ROW LEVEL SECURITY;
        ALTER TABLE quenzo_public.shared_zones FORCE ROW LEVEL SECURITY;
        ALTER TABLE quenzo_public.shared_records ENABLE ROW LEVEL SECURITY;
        ALTER TABLE quenzo_public.shared_records FORCE ROW LEVEL SECURITY;
        CREATE POLICY read_all ON quenzo_public.shared_zones FOR SELECT USING (true);
        CREATE POLICY add_own ON quenzo_public.shared_zones FOR INSERT
            WITH CHECK (owner = current_user);
        CREATE POLICY read_all ON quenzo_public.shared_records FOR SELECT USING (true);
        CREATE POLICY add_own ON quenzo_public.shared_records FOR INSERT
            WITH CHECK (owner = current_user);
        CREATE POLICY change_own ON quenzo_public.shared_records FOR UPDATE
            USING (owner = current_user) WITH CHECK (owner = current_user);
        CREATE POLICY remove_own ON quenzo_public.shared_records FOR DELETE
            USING (owner = current_user);
        GRANT SELECT, INSERT ON quenzo_public.shared_zones TO PUBLIC;
        GRANT SELECT, INSERT, UPDATE, DELETE ON quenzo_public.shared_records TO PUBLIC;
    END IF;
END
$setup$;
SELECT set_config('search_path', quote_ident(current_user), false);
CREATE TABLE IF NOT EXISTS zones(
    name text PRIMARY KEY);
CREATE TABLE IF NOT EXISTS records(
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    zone text NOT NULL,
    name text NOT NULL,
    type text NOT NULL,
    fields jsonb NOT NULL,
    key jsonb GENERATED ALWAYS AS (fields -> 'key') STORED,
    UNIQUE (zone, name)) WITH (fillfactor = 50);
CREATE INDEX IF NOT EXISTS records_key ON records(type, zone, key);
DO $check$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace
               WHERE n.nspname = current_user AND c.relname IN ('records', 'zones')
                 AND pg_get_userbyid(c.relowner) <> current_user) THEN
        RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
            MESSAGE = 'the tables of the role belong to another role';
    END IF;
END
$check$;
COMMIT;
)sql";

// Whether the shared tables may be used: plain tables, they and their schema belonging to this
// role, the database's owner or a superuser. Those of any other role are left alone.
const char* const sharedTrustSql = R"sql(
SELECT count(*) = 3 AND bool_and(owner = current_user
                                 OR owner = (SELECT pg_get_userbyid(datdba) FROM pg_database
                                             WHERE datname = current_database())
                                 OR (SELECT rolsuper FROM pg_roles WHERE rolname = owner))
FROM (SELECT pg_get_userbyid(nspowner) AS owner FROM pg_namespace
      WHERE nspname = 'quenzo_public'
      UNION ALL
      SELECT pg_get_userbyid(c.relowner) FROM pg_class AS c
      JOIN pg_namespace AS n ON n.oid = c.relnamespace
      WHERE n.nspname = 'quenzo_public' AND c.relkind = 'r'
        AND c.relname IN ('shared_records', 'shared_zones')) AS owners
)sql";

// Has no closing semicolon, so that sharedRightsSql can follow as further terms of the same
// condition. The bare table names resolve through the search_path that setupSql sets for the
// session.
const char* const rightsSql = R"sql(
SELECT has_table_privilege('records', 'SELECT, INSERT, UPDATE, DELETE')
   AND has_table_privilege('zones', 'SELECT, INSERT')
)sql";
// PostgreSQL raises an error when asked about a table that does not exist, so this part is
// appended only when the shared tables are usable.
const char* const sharedRightsSql = R"sql(
   AND has_table_privilege('quenzo_public.shared_records', 'SELECT, INSERT, UPDATE, DELETE')
   AND has_table_privilege('quenzo_public.shared_zones', 'SELECT, INSERT')
)sql";

// The statements of one database: its tables, and the names its statements are prepared as.
struct Tables {
    // Ends the names of the scope's prepared statements; onSharedTables() recognises a public step
    // by it, so the suffixes must differ.
    const char* suffix;
    const char* records;
    const char* zones;
};
// Unqualified on purpose: the search_path leads them to the role's own schema, while the shared
// tables below carry their schema in the name.
constexpr Tables ownTables{"own", "records", "zones"};
constexpr Tables sharedTables{"shared", "quenzo_public.shared_records",
                              "quenzo_public.shared_zones"};

const Tables& tablesOf(CloudDatabaseScope scope) {
    return scope == CloudDatabaseScope::publicScope ? sharedTables : ownTables;
}

// For example "save" with publicScope gives "save_shared", and with privateScope "save_own".
// Preparing and running both build the name here, so they agree.
std::string statementName(const char* what, CloudDatabaseScope scope) {
    return std::string(what) + '_' + tablesOf(scope).suffix;
}

// Every value is a parameter; only our own table names are part of the text. Those of the
// shared tables only when they may be used.
std::vector<std::pair<std::string, QByteArray>> statements(bool shared) {
    // The rights statement has no scope suffix, so onSharedTables() does not match it and an
    // account status can be answered even where the shared tables are refused.
    std::vector<std::pair<std::string, QByteArray>> all = {
        {"rights", QByteArray(rightsSql) + (shared ? sharedRightsSql : "")}};
    for (const CloudDatabaseScope scope :
         {CloudDatabaseScope::privateScope, CloudDatabaseScope::publicScope}) {
        if (scope == CloudDatabaseScope::publicScope && !shared) {
            continue;
        }
        const Tables& t = tablesOf(scope);
        // Fills in the table names of the scope; the numbered parameters stay in the text and get
        // their values when the statement runs.
        auto add = [&](const char* what, const QString& sql) {
            all.emplace_back(
                statementName(what, scope),
                QString(sql)
                    .replace(QLatin1StringView("{records}"), QLatin1StringView(t.records))
                    .replace(QLatin1StringView("{zones}"), QLatin1StringView(t.zones))
                    .toUtf8());
        };
        // A record in another zone than the default one needs that zone. Saving an existing
        // record keeps its row, and so its place in creation order, and the fields it does not
        // carry.
        add("save", QStringLiteral("INSERT INTO {records} AS r(zone, name, type, fields) "
                                   "SELECT $1::text, $2::text, $3::text, $4::jsonb "
                                   "WHERE $1::text = '_defaultZone' "
                                   "OR EXISTS (SELECT 1 FROM {zones} AS z WHERE z.name = $1::text) "
                                   "ON CONFLICT (zone, name) DO UPDATE "
                                   "SET type = EXCLUDED.type, fields = r.fields || EXCLUDED.fields "
                                   "RETURNING r.id"));
        // The id grows with each new row, so the records come back in the order they were first
        // saved.
        add("all", QStringLiteral("SELECT name, fields FROM {records} "
                                  "WHERE type = $1::text AND zone = $2::text ORDER BY id"));
        // Compares the generated key column, which together with type and zone is what the
        // records_key index covers.
        add("bykey", QStringLiteral("SELECT name, fields FROM {records} "
                                    "WHERE type = $1::text AND zone = $2::text "
                                    "AND key = $3::jsonb ORDER BY id"));
        // The field name is a parameter too, so one statement serves any field. A record without
        // that field yields SQL null, which equals nothing, and is left out.
        add("byfield", QStringLiteral("SELECT name, fields FROM {records} "
                                      "WHERE type = $1::text AND zone = $2::text "
                                      "AND fields -> $3::text = $4::jsonb ORDER BY id"));
        // Tells an unknown zone from one that is merely empty; the select alone returns no rows in
        // both cases.
        add("zone", QStringLiteral("SELECT 1 FROM {zones} WHERE name = $1::text"));
        // Returns a row for a deleted record, so that deleteRecord() can tell by the row count
        // whether there was one.
        add("delete",
            QStringLiteral("DELETE FROM {records} WHERE zone = $1::text AND name = $2::text "
                           "RETURNING id"));
        // A zone that exists already is left as it is and the command still succeeds, so saving a
        // zone twice is no error.
        add("addzone",
            QStringLiteral("INSERT INTO {zones}(name) VALUES ($1::text) ON CONFLICT DO NOTHING"));
    }
    return all;
}

// One result of libpq, shared by the requests that use it.
class Result {
public:
    // Without a result it stands for a step that got no answer: status() reads as a fatal error,
    // ok() is false and rows() is 0.
    Result() = default;
    // The last copy to go calls PQclear. A shared_ptr built with a deleter calls it for a null
    // pointer as well, which PQclear accepts.
    explicit Result(PGresult* result)
        : result_(result, PQclear) {}

    explicit operator bool() const { return result_ != nullptr; }
    ExecStatusType status() const {
        return result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
    }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
    int rows() const { return result_ ? PQntuples(result_.get()) : 0; }
    // Needs a result and a row within rows(), so callers test those first. The pointer stays valid
    // while a copy of this Result lives.
    const char* value(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
    int length(int row, int column) const { return PQgetlength(result_.get(), row, column); }
    // Empty when there is no result or the result carries no error code, so comparing it with a
    // code is always possible.
    QByteArray sqlState() const {
        return result_ ? QByteArray(PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE))
                       : QByteArray();
    }
    // The main line of the server's message only: its details may quote values.
    QString message() const {
        const char* primary =
            result_ ? PQresultErrorField(result_.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        return primary ? QString::fromUtf8(primary) : QStringLiteral("no answer from the server");
    }

private:
    std::shared_ptr<PGresult> result_;
};

// One prepared statement to run and its parameters, all in text form.
struct Step {
    // The name must be one that statements() prepared on this connection, and the parameters stand
    // in the order of its $1, $2 and so on.
    std::string statement;
    std::vector<QByteArray> params;
};

bool onSharedTables(const Step& step) {
    return step.statement.ends_with(std::string("_") + sharedTables.suffix);
}

// Why the requests of a batch could not run: what every request answers, and what an account
// status request answers instead (the status, or the error itself for a refused connection).
struct Failure {
    // connect() sets statusIsError when PostgresTarget refuses the connection; accountStatus()
    // then passes the error to its handler. In the other failures the handler gets the status and
    // no error.
    CloudError error;
    CloudAccountStatus status = CloudAccountStatus::couldNotDetermine;
    bool statusIsError = false;
};

// A request: its steps, and how it answers, from their results (one per step) or from why
// they could not run. A request with no steps answers from its results at once.
struct Request {
    // When onResults is called for a request that still has its steps, there is one result for
    // each. Status requests that were folded into another have lost their step but get that one's
    // result. onFailure may stay empty for a request made without steps, because run() answers it
    // through onResults.
    std::vector<Step> steps;
    std::function<void(std::vector<Result>&)> onResults;
    std::function<void(const Failure&)> onFailure;
    // An account status: one check of the rights answers all those of a batch.
    bool rightsCheck = false;
};

// Requests that wait together go in one transaction: a push is not one round trip per task.
constexpr size_t maxBatch = 2048;

// libpq's messages end with a line break and may span several lines; simplified() turns each run
// of white space into one space.
QString oneLine(const char* text) {
    return QString::fromUtf8(text).simplified();
}

// The service's connect_timeout, as libpq reads it (at least 2 s), else 10 s.
int connectTimeout(PGconn* connection) {
    // Examples: "30" gives 30 and "1" gives 2, while "0", a negative number or text that is no
    // number leaves 10. The options are read from the connection, so a value from the service file
    // counts too.
    int seconds = 10;
    PQconninfoOption* options = PQconninfo(connection);
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val) {
            const int given = QByteArray(o->val).toInt();
            seconds = given > 0 ? std::max(2, given) : seconds;
        }
    }
    PQconninfoFree(options);
    return seconds;
}

CloudError stepError(const QString& what, const Result& result) {
    return CloudError{what + QStringLiteral(": ") + result.message()};
}

} // namespace

// The queue is the part that several threads use. The connection, sharedUsable and lastTold belong
// to the worker and have no lock; shutdown() touches the connection after the worker has been
// joined.
struct PostgresCloudDatabase::Store {
    QString connectionString;
    PGconn* connection = nullptr;
    // Whether this connection may use the shared tables of the public records.
    bool sharedUsable = false;
    // The last connection trouble told on the diagnostic output, so it is told once.
    QString lastTold;

    CloudRequestQueue<Request> queue;
    std::thread worker;

    void run();
    void post(Request request) { queue.post(std::move(request)); }
    void tell(const QString& line);
    std::optional<Failure> connect();
    std::optional<Failure> finishConnecting();
    Failure loginFailure(bool timedOut);
    void disconnect();
    // With done, the answers were read to the end, though apart from a shared transaction single
    // steps may still have failed, as their results show. stepFailed comes from a shared
    // transaction alone and means none of it was kept. After lost the connection must be dropped.
    enum class End { done, stepFailed, lost };
    End pipeline(std::vector<Request>& batch, bool oneTransaction,
                 std::vector<std::vector<Result>>& results);
    Result nextResult();
};

// Compares with the last line alone. The same failure twice in a row is printed once, but after a
// "connected" in between it is printed again.
void PostgresCloudDatabase::Store::tell(const QString& line) {
    if (line != lastTold) {
        diag(line);
        lastTold = line;
    }
}

// PQfinish accepts null, and the pointer is cleared so that a second call does no harm. The
// session's prepared statements go with it, which is why connect() prepares them anew.
void PostgresCloudDatabase::Store::disconnect() {
    PQfinish(connection);
    connection = nullptr;
}

// Returns nothing when the connection is ready for a batch, else the reason. A failure after
// PQconnectStart drops the half-made connection.
std::optional<Failure> PostgresCloudDatabase::Store::connect() {
    // This is what libpq knows so far and does not ask the server. If the server went away while
    // the worker was idle, the next batch finds out and fails, and the one after it reconnects.
    if (connection && PQstatus(connection) == CONNECTION_OK) {
        return std::nullopt;
    }
    disconnect();
    // Marks the failure so that an account status request reports the refusal as an error and not
    // as a plain status.
    auto refused = [this](const QString& why) {
        tell(QStringLiteral("Cloud Store: ") + why);
        return Failure{CloudError{why}, CloudAccountStatus::couldNotDetermine, true};
    };
    // Checked before anything goes out, and again on what libpq makes of it before the login.
    if (auto why = PostgresTarget::ofConnectionString(connectionString).refusal()) {
        return refused(*why);
    }
    // Only starts the login and returns; finishConnecting() drives it on, so that the wait can be
    // limited. Null means that libpq could not even allocate the connection.
    connection = PQconnectStart(connectionString.toUtf8().constData());
    if (connection == nullptr) {
        return Failure{CloudError{QStringLiteral("Cannot connect to the cloud server")}};
    }
    // A connection that is bad already, for instance from a string libpq cannot parse, goes on to
    // finishConnecting(), which reports libpq's own message.
    if (PQstatus(connection) != CONNECTION_BAD) {
        if (auto why = PostgresTarget::ofConnection(connection).refusal()) {
            disconnect();
            return refused(*why);
        }
    }
    if (auto failure = finishConnecting()) {
        disconnect();
        return failure;
    }
    // The server's notices ("already exists, skipping") are no news.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // The connection is dropped even though the login worked: left open, it would pass the test at
    // the top of connect(), and the next batch would run without tables or prepared statements.
    // The code 42501 is insufficient_privilege, which setupSql also raises by name.
    auto setupFailure = [this](const Result& result) {
        const bool rights = result.sqlState() == "42501";
        const CloudError error{QStringLiteral("Cannot use the cloud tables: ") + result.message()};
        tell(QStringLiteral("Cloud Store: ") + error.localizedDescription);
        disconnect();
        return Failure{error, rights ? CloudAccountStatus::restricted
                                     : CloudAccountStatus::couldNotDetermine};
    };
    {
        // PQexec runs the whole script and returns the result of its last command, or of the first
        // one that failed, so one test covers all of it.
        const Result setup(PQexec(connection, setupSql));
        if (!setup.ok()) {
            return setupFailure(setup);
        }
    }
    {
        const Result trust(PQexec(connection, sharedTrustSql));
        if (!trust.ok()) {
            return setupFailure(trust);
        }
        // A boolean arrives as the text "t" or "f". Without the quenzo_public schema the query
        // counts 0 owners instead of 3 and answers "f". The test is made for each new connection,
        // since owners can change.
        sharedUsable = trust.rows() == 1 && qstrcmp(trust.value(0, 0), "t") == 0;
    }
    // Prepared statements live in the session, so this is done for each connection. The parameter
    // types come from the casts in the text, hence no types are passed.
    for (const auto& [name, sql] : statements(sharedUsable)) {
        const Result prepared(PQprepare(connection, name.c_str(), sql.constData(), 0, nullptr));
        if (!prepared.ok()) {
            return setupFailure(prepared);
        }
    }
    tell(QStringLiteral("Cloud Store: connected"));
    return std::nullopt;
}

std::optional<Failure> PostgresCloudDatabase::Store::finishConnecting() {
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole login, not for each wait, on a clock that does not jump when the
    // system time is set.
    const auto deadline = Clock::now() + std::chrono::seconds(connectTimeout(connection));
    // libpq wants the first wait after PQconnectStart to be for writing, as if PQconnectPoll had
    // just asked for it.
    PostgresPollingStatusType polling =
        PQstatus(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The remainder is cut to whole milliseconds, so with less than 1 ms left the login counts
        // as timed out.
        if (left <= 0) {
            return loginFailure(true);
        }
        // The socket is asked for in each round, because libpq may go on to another address and
        // open a new one.
        pollfd watch{PQsocket(connection),
                     static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            return loginFailure(false);
        }
        // After a timeout or an interrupted wait the state stays as it was; the loop then works
        // out the time left and either waits again or gives up.
        if (ready > 0) {
            polling = PQconnectPoll(connection);
        }
    }
    if (polling == PGRES_POLLING_FAILED || PQstatus(connection) != CONNECTION_OK) {
        return loginFailure(false);
    }
    return std::nullopt;
}

// Must run before the connection is dropped, as the message and the password questions are read
// from it. Of the tests for a refused login PQping comes last, because it makes a connection
// attempt of its own.
Failure PostgresCloudDatabase::Store::loginFailure(bool timedOut) {
    const QString why =
        timedOut ? QStringLiteral("no answer in time") : oneLine(PQerrorMessage(connection));
    const CloudError error{QStringLiteral("Cannot connect to the cloud server: ") + why};
    tell(QStringLiteral("Cloud Store: ") + error.localizedDescription);
    // Returns before PQping, which would wait once more for the same silent server.
    if (timedOut) {
        return Failure{error};
    }
    // The server answered and refused this login (a wrong or missing password, an unknown
    // role): there is no account. No answer at all: nothing can be told.
    const bool refusedLogin = PQconnectionNeedsPassword(connection) ||
                              PQconnectionUsedPassword(connection) ||
                              PQping(connectionString.toUtf8().constData()) == PQPING_OK;
    return Failure{error, refusedLogin ? CloudAccountStatus::noAccount
                                       : CloudAccountStatus::couldNotDetermine};
}

// The result of one command of the pipeline: its result, then the end that libpq marks with
// nothing. Nothing at all: the connection is gone.
Result PostgresCloudDatabase::Store::nextResult() {
    Result first(PQgetResult(connection));
    // A sync mark has no closing null after it, so reading on would swallow the result of the next
    // command.
    if (!first || first.status() == PGRES_PIPELINE_SYNC) {
        return first;
    }
    // The closing null must be read here. Left behind, it would be the first thing the next call
    // gets and would pass for a lost connection.
    while (PGresult* more = PQgetResult(connection)) {
        PQclear(more);
    }
    return first;
}

// Sends the steps of a batch and reads their results in the same order. Two requests with 2 steps
// and 1 step go out in one transaction as BEGIN, 3 steps, COMMIT and a sync, which gives 5 results
// and one mark to read. Apart, a sync follows each step, so 3 results and 3 marks come back in
// turn.
PostgresCloudDatabase::Store::End
PostgresCloudDatabase::Store::pipeline(std::vector<Request>& batch, bool oneTransaction,
                                       std::vector<std::vector<Result>>& results) {
    results.clear();
    results.resize(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        // Filled with empty results first, so that run() can recognise a step whose answer never
        // came.
        results[i].resize(batch[i].steps.size());
    }
    // Apart from a shared transaction the results read so far are kept, and run() still answers
    // the requests they complete.
    auto lost = [&] {
        if (oneTransaction) {
            // Whether the transaction was kept cannot be told: nothing counts as done.
            for (auto& request : results) {
                for (Result& r : request) {
                    r = Result();
                }
            }
        }
        return End::lost;
    };
    // Pipeline mode needs the extended query protocol, so BEGIN and COMMIT go out as commands with
    // zero parameters.
    auto plain = [this](const char* sql) {
        return PQsendQueryParams(connection, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    auto synced = [this] {
        const Result sync(PQgetResult(connection));
        return sync.status() == PGRES_PIPELINE_SYNC;
    };

    if (PQenterPipelineMode(connection) != 1) {
        return lost();
    }
    // Everything is sent before anything is read; libpq takes in the answers meanwhile.
    bool sent = !oneTransaction || plain("BEGIN");
    // Holds borrowed pointers into the step's parameters; libpq copies the values into its own
    // buffer before the send returns.
    std::vector<const char*> values;
    for (Request& request : batch) {
        for (const Step& step : request.steps) {
            if (!sent) {
                break;
            }
            values.clear();
            for (const QByteArray& param : step.params) {
                values.push_back(param.constData());
            }
            // No lengths or formats are passed, so each value is text that ends at its first zero
            // byte. This is why the public methods test with sendable() first.
            sent = PQsendQueryPrepared(connection, step.statement.c_str(),
                                       static_cast<int>(values.size()), values.data(), nullptr,
                                       nullptr, 0) == 1;
            // Apart, each request is a transaction of its own.
            sent = sent && (oneTransaction || PQpipelineSync(connection) == 1);
        }
    }
    if (oneTransaction) {
        sent = sent && plain("COMMIT") && PQpipelineSync(connection) == 1;
    }
    if (!sent) {
        return lost();
    }

    bool failed = false;
    if (oneTransaction) {
        const Result begin = nextResult();
        // Both tests are needed: libpq reports a broken connection either by no result or by an
        // ordinary error result with the connection marked bad.
        if (!begin || PQstatus(connection) == CONNECTION_BAD) {
            return lost();
        }
        failed = !begin.ok();
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        for (size_t j = 0; j < batch[i].steps.size(); ++j) {
            // Results carry no name of their request; the reading order alone ties them to it, so
            // these loops must match the sending loops.
            Result result = nextResult();
            if (!result || PQstatus(connection) == CONNECTION_BAD) {
                return lost();
            }
            // After an error the server skips everything up to the next sync. If step 2 of 5
            // fails, steps 3 to 5 and COMMIT come back as aborted, so a shared transaction cannot
            // tell which later requests would have worked.
            failed = failed || !result.ok();
            results[i][j] = std::move(result);
            // The mark that belongs to this step has to be taken before the next step's result.
            if (!oneTransaction && !synced()) {
                return lost();
            }
        }
    }
    if (oneTransaction) {
        const Result commit = nextResult();
        if (!commit || !synced() || PQstatus(connection) == CONNECTION_BAD) {
            return lost();
        }
        failed = failed || !commit.ok();
    }
    // Fails while results are still unread, so success shows that reading and sending matched. It
    // must come before the rollback, since PQexec is not allowed in pipeline mode.
    if (PQexitPipelineMode(connection) != 1) {
        return lost();
    }
    // A failed shared transaction stays open on the server, which refuses further commands until
    // it is rolled back; the next run on this connection would fail at once.
    if (PQtransactionStatus(connection) == PQTRANS_INERROR) {
        const Result rollback(PQexec(connection, "ROLLBACK"));
    }
    // Apart, a failed step does not change the outcome: its own result carries the error to its
    // handler.
    return oneTransaction && failed ? End::stepFailed : End::done;
}

// Handles one batch after another until the queue is stopped. The handlers run here, so a slow one
// holds up the next batch, and none may call shutdown(), which joins this very thread.
void PostgresCloudDatabase::Store::run() {
    for (;;) {
        std::vector<Request> batch = queue.take(maxBatch);
        // The queue waits while it is empty, so an empty batch means that it was stopped.
        if (batch.empty()) {
            return;
        }
        // A push asks for the account status once per task: one check answers them all.
        std::optional<size_t> firstCheck;
        // The places of the status requests after the first. They lose their step here and get the
        // first one's result below: 3 saves and 3 status requests send 4 steps, not 6.
        std::vector<size_t> folded;
        for (size_t i = 0; i < batch.size(); ++i) {
            if (!batch[i].rightsCheck) {
                continue;
            }
            if (firstCheck) {
                batch[i].steps.clear();
                folded.push_back(i);
            } else {
                firstCheck = i;
            }
        }
        // A batch of requests without steps is answered without a connection, so those answers
        // come even when the server is out of reach.
        const bool needsServer = std::any_of(batch.begin(), batch.end(),
                                             [](const Request& r) { return !r.steps.empty(); });
        std::optional<Failure> failure = needsServer ? connect() : std::nullopt;
        // Public records in tables another role may have rigged are not touched.
        std::vector<char> refused(batch.size());
        // sharedUsable is valid only after connect() has succeeded; after a failure it may still
        // describe an earlier connection. The refused steps are cleared so that they do not make
        // the batch's transaction fail.
        if (!failure && needsServer && !sharedUsable) {
            for (size_t i = 0; i < batch.size(); ++i) {
                refused[i] = std::any_of(batch[i].steps.begin(), batch[i].steps.end(),
                                         [](const Step& step) { return onSharedTables(step); });
                if (refused[i]) {
                    batch[i].steps.clear();
                }
            }
        }
        // Sized here so that the loops below can index it even when the pipeline never ran.
        std::vector<std::vector<Result>> results(batch.size());
        if (!failure) {
            End end = needsServer ? pipeline(batch, true, results) : End::done;
            // A request that failed took the others' work back with it: each runs on its own.
            if (end == End::stepFailed) {
                // This run starts with fresh results. If 1 of 100 saves is faulty, the other 99
                // are kept now and the faulty one gets its own error.
                end = pipeline(batch, false, results);
            }
            // The message has to be read before disconnect() frees the connection. The batch is
            // not sent again, as it may have been carried out; the next batch connects anew.
            if (end == End::lost) {
                const CloudError error{QStringLiteral("Lost the connection to the cloud server: ") +
                                       oneLine(PQerrorMessage(connection))};
                tell(QStringLiteral("Cloud Store: ") + error.localizedDescription);
                disconnect();
                failure = Failure{error};
            }
        }
        // Whether a request ran: it needed nothing, or every one of its steps has its result.
        std::vector<char> ran(batch.size());
        for (size_t i = 0; i < batch.size(); ++i) {
            // A step that failed on the server counts as run, because its result is there and the
            // handler reads the error from it. The size test catches a batch that never reached
            // the pipeline.
            ran[i] =
                batch[i].steps.empty() || (results[i].size() == batch[i].steps.size() &&
                                           std::all_of(results[i].begin(), results[i].end(),
                                                       [](const Result& r) { return bool(r); }));
        }
        for (const size_t i : folded) {
            // Has to follow the loop above, which took these requests for done because their steps
            // are gone. The copies share one PGresult.
            results[i] = results[*firstCheck];
            ran[i] = ran[*firstCheck];
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            // Tested first: the steps of a refused request were cleared, so it also counts as run,
            // and its onResults would reach for a first result that does not exist.
            if (refused[i]) {
                batch[i].onFailure(Failure{CloudError{QStringLiteral(
                    "Cannot use the public records: their tables are not set up by the "
                    "database's owner")}});
            } else if (ran[i]) {
                batch[i].onResults(results[i]);
            } else {
                batch[i].onFailure(failure.value_or(
                    Failure{CloudError{QStringLiteral("No answer from the cloud server")}}));
            }
        }
    }
}

namespace {

// Text parameters end at a NUL character, so a value holding one cannot be sent whole.
bool sendable(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        for (const QByteArray& param : step.params) {
            // For example "ab", a zero byte and "cd" would arrive as "ab".
            if (param.contains('\0')) {
                return false;
            }
        }
    }
    return true;
}

// A request that answers with `error` without asking the server.
template <typename Handler> Request refusedRequest(Handler handler, CloudError error) {
    // Posted like any other request, so the answer comes from the worker in its turn and not from
    // inside the caller's own call. The empty braces fit both an optional and a list as the
    // handler's first argument.
    return Request{{}, [handler, error](std::vector<Result>&) { handler({}, error); }, {}};
}

} // namespace

PostgresCloudDatabase::PostgresCloudDatabase(QString connectionString)
    : store_(std::make_unique<Store>()) {
    // Set before the thread starts, as the worker reads it without a lock. The worker holds a
    // plain pointer to the store, which is valid because shutdown() joins it before the store is
    // destroyed.
    store_->connectionString = std::move(connectionString);
    // The worker connects with its first request, so that nothing here waits for the server.
    store_->worker = std::thread([store = store_.get()] { store->run(); });
}

PostgresCloudDatabase::~PostgresCloudDatabase() {
    // Destroying a thread that is still joinable would end the program, so this runs even if the
    // owner has not shut down.
    shutdown();
}

void PostgresCloudDatabase::shutdown() {
    // Comes before the join, since an idle worker sleeps in take() and would never wake. A batch
    // already taken is finished and answered first; requests still waiting are dropped without an
    // answer.
    store_->queue.stop();
    // After the first call the thread is no longer joinable, so calling again does nothing here.
    if (store_->worker.joinable()) {
        store_->worker.join();
        store_->disconnect();
    }
}

// A "t" from the rights query means available and anything else restricted. If the query itself
// fails, the code 42501 also gives restricted and other errors give couldNotDetermine. The final
// true marks the request as one that run() may fold.
void PostgresCloudDatabase::accountStatus(StatusHandler handler) {
    store_->post(Request{
        {Step{"rights", {}}},
        [handler](std::vector<Result>& results) {
            const Result& rights = results[0];
            if (rights.ok() && rights.rows() == 1) {
                const bool usable = qstrcmp(rights.value(0, 0), "t") == 0;
                handler(usable ? CloudAccountStatus::available : CloudAccountStatus::restricted,
                        std::nullopt);
            } else {
                handler(rights.sqlState() == "42501" ? CloudAccountStatus::restricted
                                                     : CloudAccountStatus::couldNotDetermine,
                        std::nullopt);
            }
        },
        [handler](const Failure& failure) {
            if (failure.statusIsError) {
                handler(CloudAccountStatus::couldNotDetermine, failure.error);
            } else {
                handler(failure.status, std::nullopt);
            }
        },
        true});
}

void PostgresCloudDatabase::saveRecord(CloudDatabaseScope scope, CloudRecord record,
                                       SaveHandler handler) {
    const CloudRecordID& id = record.recordID();
    // Built before the record is moved into the answer below. On an existing record the fields are
    // merged: {"b":3} saved over {"a":1,"b":2} leaves {"a":1,"b":3}.
    std::vector<Step> steps{Step{statementName("save", scope),
                                 {id.zoneID.zoneName.toUtf8(), id.recordName.toUtf8(),
                                  record.recordType().toUtf8(), PostgresFields::encode(record)}}};
    if (!sendable(steps)) {
        store_->post(refusedRequest(
            handler,
            CloudError{QStringLiteral("Cannot save the record: it holds a NUL character")}));
        return;
    }
    store_->post(Request{
        std::move(steps),
        [handler, record = std::move(record)](std::vector<Result>& results) mutable {
            const Result& saved = results[0];
            if (!saved.ok()) {
                handler(std::nullopt, stepError(QStringLiteral("Cannot save the record"), saved));
            } else if (saved.rows() == 0) {
                // The statement returns a row for an insert and for an update alike, so no row
                // means that its zone condition found nothing.
                handler(std::nullopt, CloudError{QStringLiteral("Zone not found")});
            } else {
                // The record can be moved out because run() answers a request once.
                handler(std::move(record), std::nullopt);
            }
        },
        [handler](const Failure& failure) { handler(std::nullopt, failure.error); }});
}

void PostgresCloudDatabase::performQuery(CloudDatabaseScope scope, CloudQuery query,
                                         std::optional<CloudRecordZoneID> zone,
                                         QueryHandler handler) {
    const CloudRecordZoneID in = zone.value_or(CloudRecordZoneID{});
    std::vector<Step> steps;
    // The zone check goes ahead of the select, and the answer below tells by the number of results
    // whether it was made.
    if (!in.isDefault()) {
        steps.push_back(Step{statementName("zone", scope), {in.zoneName.toUtf8()}});
    }
    // Type and zone are $1 and $2 in each of the three selects. For the key the value follows as
    // $3; for another field its name is $3 and the value $4.
    Step select{statementName("all", scope), {query.recordType.toUtf8(), in.zoneName.toUtf8()}};
    const CloudPredicate& predicate = query.predicate;
    if (predicate.kind == CloudPredicate::Kind::fieldEquals) {
        // The key has an index of its own.
        if (predicate.field == QLatin1StringView("key")) {
            select.statement = statementName("bykey", scope);
        } else {
            select.statement = statementName("byfield", scope);
            select.params.push_back(predicate.field.toUtf8());
        }
        select.params.push_back(PostgresFields::encodeValue(predicate.value));
    }
    steps.push_back(std::move(select));
    if (!sendable(steps)) {
        store_->post(refusedRequest(
            handler, CloudError{QStringLiteral("Cannot query the records: a value holds a NUL "
                                               "character")}));
        return;
    }
    store_->post(Request{
        std::move(steps),
        [handler, type = query.recordType, in](std::vector<Result>& results) {
            // Two results mean that a zone was checked, and a good check without a row means it is
            // unknown. A failed check falls through to the loop, which reports the server's error.
            if (results.size() == 2 && results[0].ok() && results[0].rows() == 0) {
                handler({}, CloudError{QStringLiteral("Zone not found")});
                return;
            }
            for (const Result& result : results) {
                if (!result.ok()) {
                    handler({}, stepError(QStringLiteral("Cannot query the records"), result));
                    return;
                }
            }
            // The select is the last step with or without a zone check. No rows give an empty list
            // and no error.
            const Result& rows = results.back();
            QList<CloudRecord> records;
            records.reserve(rows.rows());
            for (int row = 0; row < rows.rows(); ++row) {
                CloudRecord record(
                    type,
                    CloudRecordID{QString::fromUtf8(rows.value(row, 0), rows.length(row, 0)), in});
                PostgresFields::decode(rows.value(row, 1), rows.length(row, 1), record);
                records.append(std::move(record));
            }
            handler(std::move(records), std::nullopt);
        },
        [handler](const Failure& failure) { handler({}, failure.error); }});
}

void PostgresCloudDatabase::deleteRecord(CloudDatabaseScope scope, CloudRecordID recordID,
                                         DeleteHandler handler) {
    std::vector<Step> steps{
        Step{statementName("delete", scope),
             {recordID.zoneID.zoneName.toUtf8(), recordID.recordName.toUtf8()}}};
    if (!sendable(steps)) {
        // PostgreSQL text cannot hold a zero byte, so no stored record can have such a name.
        store_->post(refusedRequest(handler, CloudError{QStringLiteral("Record not found")}));
        return;
    }
    store_->post(
        Request{std::move(steps),
                [handler, recordID](std::vector<Result>& results) {
                    const Result& deleted = results[0];
                    if (!deleted.ok()) {
                        handler(std::nullopt,
                                stepError(QStringLiteral("Cannot delete the record"), deleted));
                    } else if (deleted.rows() == 0) {
                        // For a role bound by row security this also covers a shared record of
                        // another owner: the remove_own policy hides it from the deletion, so no
                        // row comes back.
                        handler(std::nullopt, CloudError{QStringLiteral("Record not found")});
                    } else {
                        handler(recordID, std::nullopt);
                    }
                },
                [handler](const Failure& failure) { handler(std::nullopt, failure.error); }});
}

void PostgresCloudDatabase::saveRecordZone(CloudDatabaseScope scope, CloudRecordZone zone,
                                           ZoneHandler handler) {
    std::vector<Step> steps;
    // The default zone has no row of its own, as the save statement accepts its name without one.
    // Its request has no steps and succeeds without the server.
    if (!zone.zoneID.isDefault()) {
        steps.push_back(Step{statementName("addzone", scope), {zone.zoneID.zoneName.toUtf8()}});
    }
    if (!sendable(steps)) {
        store_->post(refusedRequest(
            handler, CloudError{QStringLiteral("Cannot save the zone: its name holds a NUL "
                                               "character")}));
        return;
    }
    store_->post(
        Request{std::move(steps),
                [handler, zone](std::vector<Result>& results) {
                    // There is no result for the default zone, so the list is tested before its
                    // first element.
                    if (!results.empty() && !results[0].ok()) {
                        handler(std::nullopt,
                                stepError(QStringLiteral("Cannot save the zone"), results[0]));
                    } else {
                        handler(zone, std::nullopt);
                    }
                },
                [handler](const Failure& failure) { handler(std::nullopt, failure.error); }});
}

// Answers with neither an identity nor an error, through the queue like the other methods, so the
// handler is called on the worker thread.
void PostgresCloudDatabase::discoverUserIdentity(const QString&, UserHandler handler) {
    // Roles are not found by phone number; the number is not kept, sent or logged.
    store_->post(
        Request{{}, [handler](std::vector<Result>&) { handler(std::nullopt, std::nullopt); }, {}});
}

} // namespace quenzo
