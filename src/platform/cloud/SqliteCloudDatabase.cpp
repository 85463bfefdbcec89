#include "platform/cloud/SqliteCloudDatabase.h"

#include "services/Diagnostics.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace quenzo {

namespace {

// How each field value is kept; the value column itself has no type of its own.
enum Kind : int { textKind = 0, dateKind = 1, integerKind = 2, doubleKind = 3 };

const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS zones(
    scope INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY(scope, name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS records(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    scope INTEGER NOT NULL,
    zone TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    UNIQUE(scope, zone, name));
CREATE TABLE IF NOT EXISTS fields(
    record INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    kind INTEGER NOT NULL,
    value,
    PRIMARY KEY(record, name)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS fields_by_value ON fields(name, value, kind);
)sql";

// The columns both queries answer with, in creation order.
#define QUENZO_RECORD_SELECT                                                                       \
    "SELECT r.id, r.name, f.name, f.kind, f.value FROM records AS r "                              \
    "LEFT JOIN fields AS f ON f.record = r.id "                                                    \
    "WHERE r.scope = ?1 AND r.zone = ?2 AND r.type = ?3 "

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    bool prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) ==
               SQLITE_OK;
    }
    void finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement and its bindings when the scope ends, so each use starts clean.
class Use {
public:
    explicit Use(const Statement& s)
        : stmt_(s.get()) {}
    ~Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

// Binds the kind at `kindIndex` and the value at `valueIndex`.
void bindValue(sqlite3_stmt* stmt, int kindIndex, int valueIndex, const CloudValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        sqlite3_bind_int(stmt, kindIndex, textKind);
        bindText(stmt, valueIndex, *text);
    } else if (const auto* date = std::get_if<QDateTime>(&value)) {
        sqlite3_bind_int(stmt, kindIndex, dateKind);
        if (date->isValid()) {
            sqlite3_bind_int64(stmt, valueIndex, date->toMSecsSinceEpoch());
        } else {
            sqlite3_bind_null(stmt, valueIndex);
        }
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        sqlite3_bind_int(stmt, kindIndex, integerKind);
        sqlite3_bind_int64(stmt, valueIndex, *integer);
    } else {
        sqlite3_bind_int(stmt, kindIndex, doubleKind);
        sqlite3_bind_double(stmt, valueIndex, std::get<double>(value));
    }
}

QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column));
}

std::optional<CloudValue> columnValue(sqlite3_stmt* stmt, int kindColumn, int valueColumn) {
    const bool null = sqlite3_column_type(stmt, valueColumn) == SQLITE_NULL;
    switch (sqlite3_column_int(stmt, kindColumn)) {
    case textKind:
        return CloudValue(columnText(stmt, valueColumn));
    case dateKind:
        return null ? CloudValue(QDateTime())
                    : CloudValue(
                          QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, valueColumn)));
    case integerKind:
        return CloudValue(qint64{sqlite3_column_int64(stmt, valueColumn)});
    case doubleKind:
        // SQLite keeps a NaN as NULL.
        return null ? CloudValue(std::numeric_limits<double>::quiet_NaN())
                    : CloudValue(sqlite3_column_double(stmt, valueColumn));
    default:
        return std::nullopt;
    }
}

} // namespace

struct SqliteCloudDatabase::Store {
    sqlite3* db = nullptr;
    bool available = false;

    Statement begin, commit, rollback;
    Statement upsertRecord, upsertField, deleteRecord, zoneExists, insertZone;
    Statement queryAll, queryEquals;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread worker;

    bool open(const QString& path);
    void close();
    void run();
    void post(std::function<void()> job);

    CloudError failure(const QString& what) const {
        return CloudError{what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))};
    }
    static CloudError unavailable() {
        return CloudError{QStringLiteral("The cloud account is not available")};
    }
    std::optional<CloudError> checkZone(CloudDatabaseScope scope, const CloudRecordZoneID& zone);
    std::optional<CloudError> save(CloudDatabaseScope scope, const CloudRecord& record);
    std::optional<CloudError> query(CloudDatabaseScope scope, const CloudQuery& query,
                                    const CloudRecordZoneID& zone, QList<CloudRecord>& out);
    std::optional<CloudError> remove(CloudDatabaseScope scope, const CloudRecordID& recordID);
    std::optional<CloudError> saveZone(CloudDatabaseScope scope, const CloudRecordZone& zone);
};

bool SqliteCloudDatabase::Store::open(const QString& path) {
    if (path.isEmpty()) {
        diag(QStringLiteral("Cloud Store: no data folder"));
        return false;
    }
    // SQLite takes no mode: make the file private before it opens it. Its journal files take
    // the mode of the database file.
    const QByteArray nativePath = path.toLocal8Bit();
    const int fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        diag(QStringLiteral("Cloud Store: cannot create %1: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    ::close(fd);

    if (sqlite3_open_v2(nativePath.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        diag(QStringLiteral("Cloud Store: cannot open %1: %2")
                 .arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        close();
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                     "PRAGMA foreign_keys = ON;",
                     nullptr, nullptr, &error) != SQLITE_OK ||
        sqlite3_exec(db, schema, nullptr, nullptr, &error) != SQLITE_OK) {
        diag(QStringLiteral("Cloud Store: cannot prepare %1: %2")
                 .arg(path, QString::fromUtf8(error ? error : "unknown error")));
        sqlite3_free(error);
        close();
        return false;
    }
    const bool prepared =
        begin.prepare(db, "BEGIN IMMEDIATE") && commit.prepare(db, "COMMIT") &&
        rollback.prepare(db, "ROLLBACK") &&
        upsertRecord.prepare(db, "INSERT INTO records(scope, zone, name, type) "
                                 "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(scope, zone, name) "
                                 "DO UPDATE SET type = excluded.type RETURNING id") &&
        upsertField.prepare(db, "INSERT INTO fields(record, name, kind, value) "
                                "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(record, name) "
                                "DO UPDATE SET kind = excluded.kind, value = excluded.value") &&
        deleteRecord.prepare(db,
                             "DELETE FROM records WHERE scope = ?1 AND zone = ?2 AND name = ?3") &&
        zoneExists.prepare(db, "SELECT 1 FROM zones WHERE scope = ?1 AND name = ?2") &&
        insertZone.prepare(db, "INSERT INTO zones(scope, name) VALUES(?1, ?2) "
                               "ON CONFLICT DO NOTHING") &&
        queryAll.prepare(db, QUENZO_RECORD_SELECT "ORDER BY r.id") &&
        queryEquals.prepare(db, QUENZO_RECORD_SELECT
                            "AND r.id IN (SELECT record FROM fields "
                            "WHERE name = ?4 AND value = ?6 AND kind = ?5) ORDER BY r.id");
    if (!prepared) {
        diag(QStringLiteral("Cloud Store: cannot prepare %1: %2")
                 .arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        close();
        return false;
    }
    return true;
}

void SqliteCloudDatabase::Store::close() {
    for (Statement* s : {&begin, &commit, &rollback, &upsertRecord, &upsertField, &deleteRecord,
                         &zoneExists, &insertZone, &queryAll, &queryEquals}) {
        s->finalize();
    }
    sqlite3_close(db);
    db = nullptr;
}

void SqliteCloudDatabase::Store::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) {
                return;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}

void SqliteCloudDatabase::Store::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            jobs.push_back(std::move(job));
            wake.notify_one();
            return;
        }
    }
    diag(QStringLiteral("Cloud Store: request dropped (shut down)"));
}

std::optional<CloudError> SqliteCloudDatabase::Store::checkZone(CloudDatabaseScope scope,
                                                                const CloudRecordZoneID& zone) {
    if (zone.isDefault()) {
        return std::nullopt;
    }
    const Use use(zoneExists);
    sqlite3_bind_int(*use, 1, static_cast<int>(scope));
    bindText(*use, 2, zone.zoneName);
    const int rc = sqlite3_step(*use);
    if (rc == SQLITE_ROW) {
        return std::nullopt;
    }
    if (rc == SQLITE_DONE) {
        return CloudError{QStringLiteral("Zone not found")};
    }
    return failure(QStringLiteral("Cannot read zones"));
}

std::optional<CloudError> SqliteCloudDatabase::Store::save(CloudDatabaseScope scope,
                                                           const CloudRecord& record) {
    if (auto error = checkZone(scope, record.recordID().zoneID)) {
        return error;
    }
    {
        const Use use(begin);
        if (sqlite3_step(*use) != SQLITE_DONE) {
            return failure(QStringLiteral("Cannot save the record"));
        }
    }
    auto abort = [this] {
        const CloudError error = failure(QStringLiteral("Cannot save the record"));
        const Use use(rollback);
        sqlite3_step(*use);
        return error;
    };
    sqlite3_int64 id = 0;
    {
        // An existing identifier keeps its row, and so its place in creation order.
        const Use use(upsertRecord);
        sqlite3_bind_int(*use, 1, static_cast<int>(scope));
        bindText(*use, 2, record.recordID().zoneID.zoneName);
        bindText(*use, 3, record.recordID().recordName);
        bindText(*use, 4, record.recordType());
        if (sqlite3_step(*use) != SQLITE_ROW) {
            return abort();
        }
        id = sqlite3_column_int64(*use, 0);
        if (sqlite3_step(*use) != SQLITE_DONE) {
            return abort();
        }
    }
    for (const auto& [name, value] : record.fields()) {
        const Use use(upsertField);
        sqlite3_bind_int64(*use, 1, id);
        bindText(*use, 2, name);
        bindValue(*use, 3, 4, value);
        if (sqlite3_step(*use) != SQLITE_DONE) {
            return abort();
        }
    }
    const Use use(commit);
    if (sqlite3_step(*use) != SQLITE_DONE) {
        return abort();
    }
    return std::nullopt;
}

std::optional<CloudError> SqliteCloudDatabase::Store::query(CloudDatabaseScope scope,
                                                            const CloudQuery& query,
                                                            const CloudRecordZoneID& zone,
                                                            QList<CloudRecord>& out) {
    if (auto error = checkZone(scope, zone)) {
        return error;
    }
    const bool equals = query.predicate.kind == CloudPredicate::Kind::fieldEquals;
    const Use use(equals ? queryEquals : queryAll);
    sqlite3_bind_int(*use, 1, static_cast<int>(scope));
    bindText(*use, 2, zone.zoneName);
    bindText(*use, 3, query.recordType);
    if (equals) {
        bindText(*use, 4, query.predicate.field);
        bindValue(*use, 5, 6, query.predicate.value);
    }
    sqlite3_int64 currentId = 0;
    bool haveCurrent = false;
    CloudRecord current;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(*use, 0);
        if (!haveCurrent || id != currentId) {
            if (haveCurrent) {
                out.append(std::move(current));
            }
            current = CloudRecord(query.recordType, CloudRecordID{columnText(*use, 1), zone});
            currentId = id;
            haveCurrent = true;
        }
        if (sqlite3_column_type(*use, 2) != SQLITE_NULL) {
            if (auto value = columnValue(*use, 3, 4)) {
                current.setValue(columnText(*use, 2), std::move(*value));
            }
        }
    }
    if (rc != SQLITE_DONE) {
        out.clear();
        return failure(QStringLiteral("Cannot query the records"));
    }
    if (haveCurrent) {
        out.append(std::move(current));
    }
    return std::nullopt;
}

std::optional<CloudError> SqliteCloudDatabase::Store::remove(CloudDatabaseScope scope,
                                                             const CloudRecordID& recordID) {
    const Use use(deleteRecord);
    sqlite3_bind_int(*use, 1, static_cast<int>(scope));
    bindText(*use, 2, recordID.zoneID.zoneName);
    bindText(*use, 3, recordID.recordName);
    if (sqlite3_step(*use) != SQLITE_DONE) {
        return failure(QStringLiteral("Cannot delete the record"));
    }
    if (sqlite3_changes(db) == 0) {
        return CloudError{QStringLiteral("Record not found")};
    }
    return std::nullopt;
}

std::optional<CloudError> SqliteCloudDatabase::Store::saveZone(CloudDatabaseScope scope,
                                                               const CloudRecordZone& zone) {
    if (zone.zoneID.isDefault()) {
        return std::nullopt;
    }
    const Use use(insertZone);
    sqlite3_bind_int(*use, 1, static_cast<int>(scope));
    bindText(*use, 2, zone.zoneID.zoneName);
    if (sqlite3_step(*use) != SQLITE_DONE) {
        return failure(QStringLiteral("Cannot save the zone"));
    }
    return std::nullopt;
}

SqliteCloudDatabase::SqliteCloudDatabase(const QString& path)
    : store_(std::make_unique<Store>()) {
    store_->available = store_->open(path);
    store_->worker = std::thread([store = store_.get()] { store->run(); });
}

SqliteCloudDatabase::~SqliteCloudDatabase() {
    shutdown();
}

void SqliteCloudDatabase::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(store_->mutex);
        store_->stopping = true;
        dropped.swap(store_->jobs);
        store_->wake.notify_all();
    }
    if (store_->worker.joinable()) {
        store_->worker.join();
        store_->close();
    }
    if (!dropped.empty()) {
        diag(QStringLiteral("Cloud Store: %1 requests dropped (shut down)").arg(dropped.size()));
    }
}

void SqliteCloudDatabase::accountStatus(StatusHandler handler) {
    store_->post([store = store_.get(), handler = std::move(handler)] {
        handler(store->available ? CloudAccountStatus::available
                                 : CloudAccountStatus::couldNotDetermine,
                std::nullopt);
    });
}

void SqliteCloudDatabase::saveRecord(CloudDatabaseScope scope, CloudRecord record,
                                     SaveHandler handler) {
    store_->post([store = store_.get(), scope, record = std::move(record),
                  handler = std::move(handler)]() mutable {
        std::optional<CloudError> error =
            store->available ? store->save(scope, record) : Store::unavailable();
        if (error) {
            handler(std::nullopt, std::move(error));
        } else {
            handler(std::move(record), std::nullopt);
        }
    });
}

void SqliteCloudDatabase::performQuery(CloudDatabaseScope scope, CloudQuery query,
                                       std::optional<CloudRecordZoneID> zone,
                                       QueryHandler handler) {
    store_->post([store = store_.get(), scope, query = std::move(query),
                  zone = zone.value_or(CloudRecordZoneID{}), handler = std::move(handler)] {
        QList<CloudRecord> records;
        std::optional<CloudError> error =
            store->available ? store->query(scope, query, zone, records) : Store::unavailable();
        handler(std::move(records), std::move(error));
    });
}

void SqliteCloudDatabase::deleteRecord(CloudDatabaseScope scope, CloudRecordID recordID,
                                       DeleteHandler handler) {
    store_->post([store = store_.get(), scope, recordID = std::move(recordID),
                  handler = std::move(handler)] {
        std::optional<CloudError> error =
            store->available ? store->remove(scope, recordID) : Store::unavailable();
        if (error) {
            handler(std::nullopt, std::move(error));
        } else {
            handler(recordID, std::nullopt);
        }
    });
}

void SqliteCloudDatabase::saveRecordZone(CloudDatabaseScope scope, CloudRecordZone zone,
                                         ZoneHandler handler) {
    store_->post(
        [store = store_.get(), scope, zone = std::move(zone), handler = std::move(handler)] {
            std::optional<CloudError> error =
                store->available ? store->saveZone(scope, zone) : Store::unavailable();
            if (error) {
                handler(std::nullopt, std::move(error));
            } else {
                handler(zone, std::nullopt);
            }
        });
}

void SqliteCloudDatabase::discoverUserIdentity(const QString&, UserHandler handler) {
    // The store knows no other users; the number is not kept or logged.
    store_->post([handler = std::move(handler)] { handler(std::nullopt, std::nullopt); });
}

} // namespace quenzo
