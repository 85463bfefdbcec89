/*
 * Keeps cloud records and zones in one SQLite file, served by a single worker thread. Public calls
 * queue a job holding their arguments and handler; run() takes the waiting jobs, runs them in one
 * transaction and calls the handlers once it has ended, so that a failed commit can still be
 * reported. A record's fields form one encoded blob, and fields that queries have compared are
 * mirrored in `lookup`, which save(), remove() and ensureIndexed() update along with the records.
 * From construction until shutdown() has joined the worker, the connection and the set of indexed
 * fields are used by that thread alone.
 */
#include "platform/cloud/SqliteCloudDatabase.h"

#include "platform/PrivateDatabaseFile.h"
#include "platform/cloud/CloudRequestQueue.h"
#include "services/Diagnostics.h"

#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace quenzo {

namespace {

// A record is one row; its fields are kept together in one encoded value. A field that a query
// has asked for is also kept in `lookup`, so that later queries on it need no scan.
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
    fields BLOB NOT NULL,
    UNIQUE(scope, zone, name));
CREATE TABLE IF NOT EXISTS indexed_fields(
    field TEXT PRIMARY KEY) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS lookup(
    field TEXT NOT NULL,
    kind INTEGER NOT NULL,
    value,
    record INTEGER NOT NULL,
    PRIMARY KEY(field, kind, value, record)) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

// How each value is kept, in the encoded fields and in `lookup`.
enum Kind : quint8 { textKind = 0, dateKind = 1, integerKind = 2, doubleKind = 3 };
// The first byte of each blob. decodeFields() refuses any other value, so raising it makes the
// rows already stored unreadable unless the reader learns both forms.
constexpr quint8 encodingVersion = 1;

// Relies on the order of the alternatives in CloudValue: text, date, integer, double. The numbers
// are stored in the blobs and in `lookup`, so changing either order would misread existing data.
Kind kindOf(const CloudValue& value) {
    switch (value.index()) {
    case 0:
        return textKind;
    case 1:
        return dateKind;
    case 2:
        return integerKind;
    default:
        return doubleKind;
    }
}

// The encoded fields: a version byte and a count, then for each field its name, its kind and
// its value; texts as UTF-16 with their length, numbers as 8 little-endian bytes. The writer
// fills a buffer sized beforehand.
class Writer {
public:
    // `size` must be the exact number of bytes to be written: the bytes start uninitialised and no
    // write checks for the end.
    explicit Writer(qsizetype size)
        : bytes_(size, Qt::Uninitialized)
        , at_(bytes_.data()) {}

    // A length of 4 bytes, then 2 for each UTF-16 unit: "ab" takes 4 + 2 * 2 = 8.
    static qsizetype textSize(const QString& s) { return 4 + 2 * s.size(); }

    void u8(quint8 v) { raw(v); }
    void u32(quint32 v) { raw(qToLittleEndian(v)); }
    void i64(qint64 v) { raw(qToLittleEndian(v)); }
    // The bits are moved into an integer so that the byte order can be fixed; negative zero and
    // infinities survive unchanged.
    void f64(double v) {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        raw(qToLittleEndian(bits));
    }
    void text(const QString& s) {
        u32(static_cast<quint32>(s.size()));
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(at_, s.utf16(), static_cast<size_t>(s.size()) * 2);
            at_ += s.size() * 2;
        } else {
            for (const QChar c : s) {
                raw(qToLittleEndian(c.unicode()));
            }
        }
    }
    // Ends the writer's use: the array is given away, and `at_` no longer belongs to it.
    QByteArray take() { return std::move(bytes_); }

private:
    template <typename T> void raw(T v) {
        std::memcpy(at_, &v, sizeof v);
        at_ += sizeof v;
    }
    // Declared before `at_`, because members are initialised in this order and `at_` starts from
    // this array's data.
    QByteArray bytes_;
    char* at_;
};

// Reads what Writer wrote, with a check before each read. The first read that does not fit clears
// ok_, after which every number reads as zero and every text as empty, so a caller may read on and
// test ok() once at the end.
class Reader {
public:
    // SQLite returns a null pointer for an empty blob. The end then equals the start, and the
    // first read fails.
    Reader(const void* data, int size)
        : at_(static_cast<const char*>(data))
        , end_(at_ + (data ? size : 0)) {}

    bool ok() const { return ok_; }
    quint8 u8() { return raw<quint8>(); }
    quint32 u32() { return qFromLittleEndian(raw<quint32>()); }
    qint64 i64() { return qFromLittleEndian(raw<qint64>()); }
    double f64() {
        const quint64 bits = qFromLittleEndian(raw<quint64>());
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString text() {
        const quint32 n = u32();
        // Divides what is left instead of doubling `n`: with 9 bytes left, a length of 5 fails
        // because 9 / 2 = 4. The check comes before the string is allocated, so a damaged length
        // cannot ask for a huge one.
        if (!ok_ || static_cast<size_t>(end_ - at_) / 2 < n) {
            ok_ = false;
            return {};
        }
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(s.data(), at_, size_t{n} * 2);
            at_ += size_t{n} * 2;
        } else {
            char16_t* out = reinterpret_cast<char16_t*>(s.data());
            for (quint32 i = 0; i < n; ++i) {
                out[i] = qFromLittleEndian(raw<char16_t>());
            }
        }
        return s;
    }

    // A field name: records of one type share their names, so they are shared, not copied.
    QString name(std::vector<QString>& known) {
        const quint32 n = u32();
        if (!ok_ || static_cast<size_t>(end_ - at_) / 2 < n) {
            ok_ = false;
            return {};
        }
        const size_t bytes = size_t{n} * 2;
        // The encoded UTF-16 is little-endian, and so are the names' own bytes here.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            // Compares the encoded bytes with the known names in place, so a hit allocates nothing
            // and returns a string that shares its data.
            for (const QString& k : known) {
                if (static_cast<size_t>(k.size()) == n &&
                    std::memcmp(k.constData(), at_, bytes) == 0) {
                    at_ += bytes;
                    return k;
                }
            }
        }
        // Steps back over the length, because text() reads it again.
        at_ -= sizeof(quint32);
        QString fresh = text();
        // The list is searched from the start for each field, so its length is capped. Names
        // beyond the cap are still read correctly, only not shared.
        if (known.size() < 256) {
            known.push_back(fresh);
        }
        return fresh;
    }

private:
    template <typename T> T raw() {
        T v{};
        // A failed read leaves `at_` where it was and returns zero.
        if (!ok_ || static_cast<size_t>(end_ - at_) < sizeof v) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    // Declared before `end_`, whose initialiser uses it.
    const char* at_;
    const char* end_;
    bool ok_ = true;
};

// Makes two passes over the fields, one to add up the size and one to write. Both must agree byte
// for byte, since Writer checks nothing. One integer field named "ab" takes 5 for the header, 8
// for the name, 1 for the kind and 8 for the value: 22 bytes.
QByteArray encodeFields(const CloudRecord& record) {
    qsizetype size = 1 + 4;
    for (const auto& [name, value] : record.fields()) {
        size += Writer::textSize(name) + 1;
        if (const auto* text = std::get_if<QString>(&value)) {
            size += Writer::textSize(*text);
        } else {
            // A date has a validity byte before its 8 bytes of milliseconds; integers and doubles
            // have the 8 bytes alone.
            size += std::holds_alternative<QDateTime>(value) ? 1 + 8 : 8;
        }
    }
    Writer out(size);
    out.u8(encodingVersion);
    out.u32(static_cast<quint32>(record.fields().size()));
    for (const auto& [name, value] : record.fields()) {
        out.text(name);
        out.u8(kindOf(value));
        if (const auto* text = std::get_if<QString>(&value)) {
            out.text(*text);
        } else if (const auto* date = std::get_if<QDateTime>(&value)) {
            // An invalid date is marked by the flag, since no number of milliseconds could stand
            // for it without also being a real date.
            out.u8(date->isValid() ? 1 : 0);
            out.i64(date->isValid() ? date->toMSecsSinceEpoch() : 0);
        } else if (const auto* integer = std::get_if<qint64>(&value)) {
            out.i64(*integer);
        } else {
            out.f64(std::get<double>(value));
        }
    }
    return out.take();
}

// Adds the encoded fields to `record`; false when they cannot be read whole.
bool decodeFields(const void* data, int size, CloudRecord& record, std::vector<QString>& names) {
    Reader in(data, size);
    // An empty blob reads as version 0 and so ends here too.
    if (in.u8() != encodingVersion) {
        return false;
    }
    const quint32 count = in.u32();
    // The count is not checked on its own: if it is too large, the loop ends at the first read
    // past the end. Fields added before that stay in `record`.
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        const QString name = in.name(names);
        switch (in.u8()) {
        case textKind:
            record.setValue(name, in.text());
            break;
        case dateKind: {
            const bool valid = in.u8() != 0;
            const qint64 ms = in.i64();
            // Only the instant is stored, so a date comes back in local time whatever zone it was
            // given in.
            record.setValue(name, valid ? QDateTime::fromMSecsSinceEpoch(ms) : QDateTime());
            break;
        }
        case integerKind:
            record.setValue(name, in.i64());
            break;
        case doubleKind:
            record.setValue(name, in.f64());
            break;
        default:
            // The length of an unknown kind is not known, so the start of the next field cannot be
            // found.
            return false;
        }
    }
    return in.ok();
}

// Owns one prepared statement. It cannot be copied, as two owners would finalize the same handle;
// finalizing null does nothing, so the destructor may follow finalize().
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    // Overwrites the handle without releasing it, so call it only on an empty Statement. The
    // persistent flag tells SQLite that the statement will be kept and run many times.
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
        // A SELECT left halfway would keep its read open, so the reset must also happen on early
        // returns.
        sqlite3_reset(stmt_);
        // Text and blobs are bound by pointer, and the strings behind them may be gone after this
        // scope.
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

// Binds without a copy: every string bound here outlives the statement's use. A null string
// binds as the empty text, never as NULL.
void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    static const char16_t empty = 0;
    // A true NULL would break the NOT NULL columns on insert, and in a comparison with `=` it
    // would match no row.
    const void* data = text.isNull() ? static_cast<const void*>(&empty) : text.constData();
    sqlite3_bind_text16(stmt, index, data, static_cast<int>(text.size() * 2), SQLITE_STATIC);
}

// Binds the kind at `kindIndex` and the value at `valueIndex`, as `lookup` keeps them.
void bindValue(sqlite3_stmt* stmt, int kindIndex, int valueIndex, const CloudValue& value) {
    sqlite3_bind_int(stmt, kindIndex, kindOf(value));
    if (const auto* text = std::get_if<QString>(&value)) {
        bindText(stmt, valueIndex, *text);
    } else if (const auto* date = std::get_if<QDateTime>(&value)) {
        if (date->isValid()) {
            sqlite3_bind_int64(stmt, valueIndex, date->toMSecsSinceEpoch());
        } else {
            // In a WITHOUT ROWID table no key column may be NULL, so INSERT OR IGNORE skips this
            // row. An invalid date therefore has no entry in `lookup`, and a query for one finds
            // no records.
            sqlite3_bind_null(stmt, valueIndex);
        }
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        sqlite3_bind_int64(stmt, valueIndex, *integer);
    } else {
        sqlite3_bind_double(stmt, valueIndex, std::get<double>(value));
    }
}

QString columnText(sqlite3_stmt* stmt, int column) {
    // The text must be asked for first: that call settles the column as UTF-8, and the byte count
    // then refers to that form.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column));
}

// For statements that take no parameters and return no rows, such as BEGIN and COMMIT. Anything
// but completion, a busy database included, gives false.
bool step(const Statement& s) {
    const Use use(s);
    return sqlite3_step(*use) == SQLITE_DONE;
}

// How a request is answered once the transaction it ran in has ended: `commitError` is set
// when the transaction could not be committed.
using Answer = std::function<void(const std::optional<CloudError>& commitError)>;
// A request: runs inside the worker's transaction and gives its answer.
using Job = std::function<Answer()>;

// Requests that wait together are committed together: one transaction, not one per request.
constexpr size_t maxBatch = 4096;

} // namespace

struct SqliteCloudDatabase::Store {
    sqlite3* db = nullptr;
    // Set once, before the worker starts, and only read afterwards. While it is false, `db` is
    // null and requests must not reach the statements.
    bool available = false;
    // The fields kept in `lookup`.
    QSet<QString> indexed;
    // Field names read so far, shared by every record decoded.
    std::vector<QString> names;

    // A statement added here must also be added to the list in close(), or the connection cannot
    // be closed.
    Statement begin, commit, rollback, savepoint, release, rollbackTo;
    Statement findRecord, insertRecord, updateRecord, deleteRecord, allRecordFields;
    Statement insertLookup, deleteLookup, listIndexed, insertIndexed;
    Statement zoneExists, insertZone, queryAll, queryEquals;

    CloudRequestQueue<Job> queue;
    // Must be joined before the store is destroyed, since destroying a std::thread that is still
    // joinable ends the program.
    std::thread worker;

    bool open(const QString& path);
    void close();
    bool loadIndexed();
    void run();
    void post(Job job) { queue.post(std::move(job)); }

    // Reads the connection's latest error, so call it before any other statement runs.
    CloudError failure(const QString& what) const {
        return CloudError{what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))};
    }
    // Needs no connection, as there is none when this is the answer.
    static CloudError unavailable() {
        return CloudError{QStringLiteral("The cloud account is not available")};
    }
    // Runs `body` inside a savepoint: what it wrote is taken back when it fails.
    template <typename Body> std::optional<CloudError> atomically(const QString& what, Body body);
    // Serves both insertLookup and deleteLookup, which number their parameters alike: field, kind,
    // value, record.
    bool writeLookup(const Statement& s, const QString& field, const CloudValue& value,
                     sqlite3_int64 record);
    std::optional<CloudError> ensureIndexed(const QString& field);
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
    if (const std::optional<QString> error = makeDatabaseFilePrivate(path, true)) {
        diag(QStringLiteral("Cloud Store: cannot create %1: %2").arg(path, *error));
        return false;
    }
    const QByteArray nativePath = path.toLocal8Bit();

    // The connection has no mutex of its own. That works because one thread at a time uses it: the
    // constructor's, then the worker, then the caller of shutdown() after the join. Without
    // SQLITE_OPEN_CREATE the file must already exist at this point.
    if (sqlite3_open_v2(nativePath.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        diag(QStringLiteral("Cloud Store: cannot open %1: %2")
                 .arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        // SQLite usually hands back a connection even when opening fails, and it has to be closed
        // as well.
        close();
        return false;
    }
    // Waits up to 5 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    // With WAL and synchronous NORMAL, a power loss may undo the latest commits but does not
    // damage the file. The negative cache size counts KiB, so it is 16 MiB. The tables are created
    // here, before the statements that name them are prepared.
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                     "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -16384;",
                     nullptr, nullptr, &error) != SQLITE_OK ||
        sqlite3_exec(db, schema, nullptr, nullptr, &error) != SQLITE_OK) {
        diag(QStringLiteral("Cloud Store: cannot prepare %1: %2")
                 .arg(path, QString::fromUtf8(error ? error : "unknown error")));
        sqlite3_free(error);
        close();
        return false;
    }
    // The chain stops at the first failure, so the error reported below belongs to that statement.
    // BEGIN IMMEDIATE takes the write lock at once: any wait for another connection comes before
    // the batch, not in the middle of it. Both record queries number scope, zone and type as 1 to
    // 3, so query() binds them in one place.
    const bool prepared =
        begin.prepare(db, "BEGIN IMMEDIATE") && commit.prepare(db, "COMMIT") &&
        rollback.prepare(db, "ROLLBACK") && savepoint.prepare(db, "SAVEPOINT request") &&
        release.prepare(db, "RELEASE request") && rollbackTo.prepare(db, "ROLLBACK TO request") &&
        findRecord.prepare(db, "SELECT id, fields FROM records "
                               "WHERE scope = ?1 AND zone = ?2 AND name = ?3") &&
        insertRecord.prepare(db, "INSERT INTO records(scope, zone, name, type, fields) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5)") &&
        updateRecord.prepare(db, "UPDATE records SET type = ?2, fields = ?3 WHERE id = ?1") &&
        deleteRecord.prepare(db, "DELETE FROM records WHERE id = ?1") &&
        allRecordFields.prepare(db, "SELECT id, fields FROM records") &&
        insertLookup.prepare(db, "INSERT OR IGNORE INTO lookup(field, kind, value, record) "
                                 "VALUES(?1, ?2, ?3, ?4)") &&
        deleteLookup.prepare(db,
                             "DELETE FROM lookup "
                             "WHERE field = ?1 AND kind = ?2 AND value IS ?3 AND record = ?4") &&
        listIndexed.prepare(db, "SELECT field FROM indexed_fields") &&
        insertIndexed.prepare(db, "INSERT OR IGNORE INTO indexed_fields(field) VALUES(?1)") &&
        zoneExists.prepare(db, "SELECT 1 FROM zones WHERE scope = ?1 AND name = ?2") &&
        insertZone.prepare(db, "INSERT INTO zones(scope, name) VALUES(?1, ?2) "
                               "ON CONFLICT DO NOTHING") &&
        // The unary plus keeps the scan in creation order, with no sort.
        queryAll.prepare(db, "SELECT id, name, fields FROM records "
                             "WHERE +scope = ?1 AND zone = ?2 AND type = ?3 ORDER BY id") &&
        queryEquals.prepare(db, "SELECT r.id, r.name, r.fields FROM lookup AS l "
                                "JOIN records AS r ON r.id = l.record "
                                "WHERE l.field = ?4 AND l.kind = ?5 AND l.value = ?6 "
                                "AND r.scope = ?1 AND r.zone = ?2 AND r.type = ?3 "
                                "ORDER BY r.id");
    if (!prepared || !loadIndexed()) {
        diag(QStringLiteral("Cloud Store: cannot prepare %1: %2")
                 .arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        close();
        return false;
    }
    return true;
}

// Finalizes the statements first, because sqlite3_close refuses while any remain. A second call,
// or one after a failed open, finds only null handles and does nothing.
void SqliteCloudDatabase::Store::close() {
    for (Statement* s :
         {&begin, &commit, &rollback, &savepoint, &release, &rollbackTo, &findRecord, &insertRecord,
          &updateRecord, &deleteRecord, &allRecordFields, &insertLookup, &deleteLookup,
          &listIndexed, &insertIndexed, &zoneExists, &insertZone, &queryAll, &queryEquals}) {
        s->finalize();
    }
    sqlite3_close(db);
    db = nullptr;
}

// Makes the set in memory match the table. It runs at opening and again after a failed commit, and
// needs listIndexed to be prepared.
bool SqliteCloudDatabase::Store::loadIndexed() {
    indexed.clear();
    const Use use(listIndexed);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
        indexed.insert(columnText(*use, 0));
    }
    return rc == SQLITE_DONE;
}

// The worker's loop, which ends when the queue hands out an empty batch. Jobs run in order on one
// connection, so a query sees what an earlier save in the same batch wrote. A job that fails
// reports its own error and does not undo the others.
void SqliteCloudDatabase::Store::run() {
    for (;;) {
        std::vector<Job> batch = queue.take(maxBatch);
        if (batch.empty()) {
            return;
        }
        // Without a transaction each statement commits on its own.
        const bool inTransaction = available && step(begin);
        std::vector<Answer> answers;
        answers.reserve(batch.size());
        for (Job& job : batch) {
            answers.push_back(job());
        }
        std::optional<CloudError> commitError;
        if (inTransaction && !step(commit)) {
            // The message is taken before the rollback, which would replace it.
            commitError = failure(QStringLiteral("Cannot store the changes"));
            step(rollback);
            // The rollback also removed fields indexed in this batch. If they stayed in the set,
            // ensureIndexed() would skip its scan, and later queries on them would miss records.
            loadIndexed();
        }
        // Destroys the jobs before any handler runs; the answers keep their own copies of what
        // they need.
        batch.clear();
        for (const Answer& answer : answers) {
            // Handlers run here, on the worker thread, so a slow one holds up the requests behind
            // it.
            answer(commitError);
        }
    }
}

template <typename Body>
std::optional<CloudError> SqliteCloudDatabase::Store::atomically(const QString& what, Body body) {
    // Inside the batch's transaction this marks a point to return to. With no transaction open,
    // SAVEPOINT starts one and RELEASE commits it, so the body is still kept or undone as a whole.
    if (!step(savepoint)) {
        return failure(what);
    }
    if (!body()) {
        const CloudError error = failure(what);
        step(rollbackTo);
        // ROLLBACK TO undoes the writes but leaves the savepoint on the stack; RELEASE takes it
        // off.
        step(release);
        return error;
    }
    if (!step(release)) {
        return failure(what);
    }
    return std::nullopt;
}

bool SqliteCloudDatabase::Store::writeLookup(const Statement& s, const QString& field,
                                             const CloudValue& value, sqlite3_int64 record) {
    const Use use(s);
    bindText(*use, 1, field);
    bindValue(*use, 2, 3, value);
    sqlite3_bind_int64(*use, 4, record);
    return sqlite3_step(*use) == SQLITE_DONE;
}

// Makes `lookup` complete for a field before the first query that compares it. The scan covers the
// records of every scope, zone and type, because the set of indexed fields is shared by all of
// them. Later queries return at once, and save() and remove() keep the entries up to date.
std::optional<CloudError> SqliteCloudDatabase::Store::ensureIndexed(const QString& field) {
    if (indexed.contains(field)) {
        return std::nullopt;
    }
    auto error = atomically(QStringLiteral("Cannot query the records"), [&] {
        {
            const Use use(insertIndexed);
            bindText(*use, 1, field);
            if (sqlite3_step(*use) != SQLITE_DONE) {
                return false;
            }
        }
        const Use use(allRecordFields);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
            CloudRecord fields;
            decodeFields(sqlite3_column_blob(*use, 1), sqlite3_column_bytes(*use, 1), fields,
                         names);
            // Records without the field get no entry, so an equality query does not return them.
            if (const CloudValue* value = fields.value(field)) {
                if (!writeLookup(insertLookup, field, *value, sqlite3_column_int64(*use, 0))) {
                    return false;
                }
            }
        }
        return rc == SQLITE_DONE;
    });
    if (!error) {
        // Added only after the savepoint was released; otherwise a failed scan would leave the
        // field marked as indexed with entries missing.
        indexed.insert(field);
    }
    return error;
}

std::optional<CloudError> SqliteCloudDatabase::Store::checkZone(CloudDatabaseScope scope,
                                                                const CloudRecordZoneID& zone) {
    // The default zone has no row in `zones`: it always exists, and saveZone() does not store it.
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

// Merges the record into the stored one of the same scope, zone and name, or inserts it. With {a:
// 1, b: 2} stored, saving {b: 3} writes {a: 1, b: 3}; if b is indexed, its entry for 2 is removed
// and one for 3 added.
std::optional<CloudError> SqliteCloudDatabase::Store::save(CloudDatabaseScope scope,
                                                           const CloudRecord& record) {
    if (auto error = checkZone(scope, record.recordID().zoneID)) {
        return error;
    }
    const CloudRecordID& rid = record.recordID();
    std::optional<sqlite3_int64> id;
    CloudRecord stored;
    {
        // The row is decoded and the read ended within this block, before the same row is written.
        const Use use(findRecord);
        sqlite3_bind_int(*use, 1, static_cast<int>(scope));
        bindText(*use, 2, rid.zoneID.zoneName);
        bindText(*use, 3, rid.recordName);
        const int rc = sqlite3_step(*use);
        if (rc == SQLITE_ROW) {
            id = sqlite3_column_int64(*use, 0);
            decodeFields(sqlite3_column_blob(*use, 1), sqlite3_column_bytes(*use, 1), stored,
                         names);
        } else if (rc != SQLITE_DONE) {
            return failure(QStringLiteral("Cannot save the record"));
        }
    }
    // The looked-up fields whose value changes: their old value, if any, and the new one.
    struct LookupChange {
        const QString& field;
        // A copy, not a reference: the merge below overwrites the stored value, while the old one
        // is still needed to find the entry to delete.
        std::optional<CloudValue> before;
        const CloudValue& after;
    };
    std::vector<LookupChange> changes;
    for (const auto& [name, value] : record.fields()) {
        if (!indexed.contains(name)) {
            continue;
        }
        const CloudValue* before = stored.value(name);
        if (before == nullptr) {
            changes.push_back({name, std::nullopt, value});
        } else if (before->index() != value.index() || !(*before == value)) {
            changes.push_back({name, *before, value});
        }
    }
    // The fields the record carries replace those stored; the others stay.
    QByteArray bytes;
    if (id) {
        for (const auto& [name, value] : record.fields()) {
            stored.setValue(name, value);
        }
        bytes = encodeFields(stored);
    } else {
        bytes = encodeFields(record);
    }
    auto write = [&] {
        if (id) {
            // An update keeps the row, and so the record's place in creation order.
            const Use use(updateRecord);
            sqlite3_bind_int64(*use, 1, *id);
            // The type is replaced along with the fields, so saving under an existing name can
            // move a record to another type.
            bindText(*use, 2, record.recordType());
            sqlite3_bind_blob(*use, 3, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_STATIC);
            if (sqlite3_step(*use) != SQLITE_DONE) {
                return false;
            }
        } else {
            // AUTOINCREMENT gives ids above all those used before, so a record that was deleted
            // and saved again comes last in creation order.
            const Use use(insertRecord);
            sqlite3_bind_int(*use, 1, static_cast<int>(scope));
            bindText(*use, 2, rid.zoneID.zoneName);
            bindText(*use, 3, rid.recordName);
            bindText(*use, 4, record.recordType());
            sqlite3_bind_blob(*use, 5, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_STATIC);
            if (sqlite3_step(*use) != SQLITE_DONE) {
                return false;
            }
            // The new row's id is known only now, and the lookup entries below need it.
            id = sqlite3_last_insert_rowid(db);
        }
        for (const LookupChange& c : changes) {
            if (c.before && !writeLookup(deleteLookup, c.field, *c.before, *id)) {
                return false;
            }
            if (!writeLookup(insertLookup, c.field, c.after, *id)) {
                return false;
            }
        }
        return true;
    };
    if (changes.empty()) {
        // One statement: it succeeds or fails whole.
        return write()
                   ? std::nullopt
                   : std::optional<CloudError>(failure(QStringLiteral("Cannot save the record")));
    }
    // The row and its lookup entries are several statements, and a failure between them would
    // leave queries that disagree with the record.
    return atomically(QStringLiteral("Cannot save the record"), write);
}

std::optional<CloudError> SqliteCloudDatabase::Store::query(CloudDatabaseScope scope,
                                                            const CloudQuery& query,
                                                            const CloudRecordZoneID& zone,
                                                            QList<CloudRecord>& out) {
    if (auto error = checkZone(scope, zone)) {
        return error;
    }
    // Any other kind of predicate returns all records of the type in the zone.
    const bool equals = query.predicate.kind == CloudPredicate::Kind::fieldEquals;
    if (equals) {
        // Must come before the query: it would otherwise find only those records that `lookup`
        // happens to hold.
        if (auto error = ensureIndexed(query.predicate.field)) {
            return error;
        }
    }
    // Both statements return id, name and fields in the same columns, so one loop reads either.
    const Use use(equals ? queryEquals : queryAll);
    sqlite3_bind_int(*use, 1, static_cast<int>(scope));
    bindText(*use, 2, zone.zoneName);
    bindText(*use, 3, query.recordType);
    if (equals) {
        bindText(*use, 4, query.predicate.field);
        bindValue(*use, 5, 6, query.predicate.value);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
        CloudRecord record(query.recordType, CloudRecordID{columnText(*use, 1), zone});
        // Fields that cannot be read are left out; readers then see them missing.
        decodeFields(sqlite3_column_blob(*use, 2), sqlite3_column_bytes(*use, 2), record, names);
        out.append(std::move(record));
    }
    if (rc != SQLITE_DONE) {
        // A scan that breaks off gives no partial result.
        out.clear();
        return failure(QStringLiteral("Cannot query the records"));
    }
    return std::nullopt;
}

// Deletes the lookup entries and then the row, in one savepoint. The stored fields have to be read
// first, because each entry is found by its value. The zone is not checked: a record in an unknown
// zone is reported as not found.
std::optional<CloudError> SqliteCloudDatabase::Store::remove(CloudDatabaseScope scope,
                                                             const CloudRecordID& recordID) {
    bool found = false;
    auto error = atomically(QStringLiteral("Cannot delete the record"), [&] {
        sqlite3_int64 id = 0;
        CloudRecord stored;
        {
            const Use use(findRecord);
            sqlite3_bind_int(*use, 1, static_cast<int>(scope));
            bindText(*use, 2, recordID.zoneID.zoneName);
            bindText(*use, 3, recordID.recordName);
            const int rc = sqlite3_step(*use);
            if (rc == SQLITE_DONE) {
                // A missing record is no database error, so the body succeeds here and `found`
                // carries the news past atomically().
                return true;
            }
            if (rc != SQLITE_ROW) {
                return false;
            }
            found = true;
            id = sqlite3_column_int64(*use, 0);
            decodeFields(sqlite3_column_blob(*use, 1), sqlite3_column_bytes(*use, 1), stored,
                         names);
        }
        for (const auto& [name, value] : stored.fields()) {
            // No foreign key ties `lookup` to `records`, so an entry left here would stay behind
            // for good.
            if (indexed.contains(name) && !writeLookup(deleteLookup, name, value, id)) {
                return false;
            }
        }
        const Use use(deleteRecord);
        sqlite3_bind_int64(*use, 1, id);
        return sqlite3_step(*use) == SQLITE_DONE;
    });
    if (!error && !found) {
        return CloudError{QStringLiteral("Record not found")};
    }
    return error;
}

std::optional<CloudError> SqliteCloudDatabase::Store::saveZone(CloudDatabaseScope scope,
                                                               const CloudRecordZone& zone) {
    if (zone.zoneID.isDefault()) {
        return std::nullopt;
    }
    // Saving a zone that exists changes nothing and succeeds.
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
    // Opening ends before the thread starts, so the worker sees the final state. It starts even
    // when opening failed, so that each queued request can be answered with an error.
    store_->available = store_->open(path);
    store_->worker = std::thread([store = store_.get()] { store->run(); });
}

SqliteCloudDatabase::~SqliteCloudDatabase() {
    shutdown();
}

// Stops the queue, waits for the worker and only then closes the connection it was using. A second
// call, such as the destructor's, finds the thread already joined and closes nothing again. Call
// it from a thread other than the worker, which cannot join itself.
void SqliteCloudDatabase::shutdown() {
    store_->queue.stop();
    if (store_->worker.joinable()) {
        store_->worker.join();
        store_->close();
    }
}

void SqliteCloudDatabase::accountStatus(StatusHandler handler) {
    store_->post([store = store_.get(), handler = std::move(handler)]() -> Answer {
        // Reports whether the file could be opened. A failed commit does not change that, so the
        // answer ignores it.
        const CloudAccountStatus status = store->available ? CloudAccountStatus::available
                                                           : CloudAccountStatus::couldNotDetermine;
        return
            [handler, status](const std::optional<CloudError>&) { handler(status, std::nullopt); };
    });
}

void SqliteCloudDatabase::saveRecord(CloudDatabaseScope scope, CloudRecord record,
                                     SaveHandler handler) {
    store_->post([store = store_.get(), scope, record = std::move(record),
                  handler = std::move(handler)]() -> Answer {
        std::optional<CloudError> error =
            store->available ? store->save(scope, record) : Store::unavailable();
        // The handler gets the record as it was passed in, not the merged one that is stored. The
        // request's own error comes before the commit's, as it tells more precisely what went
        // wrong.
        return [record, handler, error](const std::optional<CloudError>& commitError) mutable {
            if (error || commitError) {
                handler(std::nullopt, error ? error : commitError);
            } else {
                handler(std::move(record), std::nullopt);
            }
        };
    });
}

void SqliteCloudDatabase::performQuery(CloudDatabaseScope scope, CloudQuery query,
                                       std::optional<CloudRecordZoneID> zone,
                                       QueryHandler handler) {
    // A query without a zone uses a default-constructed zone ID; it does not search all zones.
    store_->post([store = store_.get(), scope, query = std::move(query),
                  zone = zone.value_or(CloudRecordZoneID{}),
                  handler = std::move(handler)]() -> Answer {
        QList<CloudRecord> records;
        std::optional<CloudError> error =
            store->available ? store->query(scope, query, zone, records) : Store::unavailable();
        return [records = std::move(records), handler,
                error](const std::optional<CloudError>& commitError) mutable {
            // What was read may include changes that were not kept.
            if (error || commitError) {
                handler({}, error ? error : commitError);
            } else {
                handler(std::move(records), std::nullopt);
            }
        };
    });
}

void SqliteCloudDatabase::deleteRecord(CloudDatabaseScope scope, CloudRecordID recordID,
                                       DeleteHandler handler) {
    store_->post([store = store_.get(), scope, recordID = std::move(recordID),
                  handler = std::move(handler)]() -> Answer {
        std::optional<CloudError> error =
            store->available ? store->remove(scope, recordID) : Store::unavailable();
        // Even a delete that succeeded is reported as failed when the commit fails, since the
        // rollback brings the record back.
        return [recordID, handler, error](const std::optional<CloudError>& commitError) {
            if (error || commitError) {
                handler(std::nullopt, error ? error : commitError);
            } else {
                handler(recordID, std::nullopt);
            }
        };
    });
}

void SqliteCloudDatabase::saveRecordZone(CloudDatabaseScope scope, CloudRecordZone zone,
                                         ZoneHandler handler) {
    store_->post([store = store_.get(), scope, zone = std::move(zone),
                  handler = std::move(handler)]() -> Answer {
        std::optional<CloudError> error =
            store->available ? store->saveZone(scope, zone) : Store::unavailable();
        // As with records, the zone is handed back only after the commit, when it is really
        // stored.
        return [zone, handler, error](const std::optional<CloudError>& commitError) {
            if (error || commitError) {
                handler(std::nullopt, error ? error : commitError);
            } else {
                handler(zone, std::nullopt);
            }
        };
    });
}

void SqliteCloudDatabase::discoverUserIdentity(const QString&, UserHandler handler) {
    // The store knows no other users; the number is not kept or logged.
    store_->post([handler = std::move(handler)]() -> Answer {
        // Both values are empty: no user was found, and that is no error. The request still takes
        // its turn in the queue, so its handler runs on the worker thread like the others.
        return [handler](const std::optional<CloudError>&) { handler(std::nullopt, std::nullopt); };
    });
}

} // namespace quenzo
