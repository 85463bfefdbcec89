/*
 * Owns a raw sqlite3 handle and turns SQLite failures into StoreError values, where an empty
 * optional means success. A non-null handle marks the connection as open and is stored only once
 * the open has succeeded, so exec can refuse a closed connection. Opening again first closes what
 * was open.
 */
#include "platform/directory/SqliteConnection.h"

#include <sqlite3.h>

namespace quenzo {

SqliteConnection::~SqliteConnection() {
    close();
}

std::optional<StoreError> SqliteConnection::open(const QString& path, bool readOnly,
                                                 int busyTimeoutMs) {
    close();
    const int flags =
        readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle that has to be closed; its message and code
        // are read first because they live in it.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        return error(code, message);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    return std::nullopt;
}

void SqliteConnection::close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

std::optional<StoreError> SqliteConnection::exec(const char* sql) {
    if (!m_db) {
        return error(SQLITE_MISUSE, QStringLiteral("the store is not open"));
    }
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return lastError(rc);
    }
    return std::nullopt;
}

// On an open connection its own extended code replaces the argument, so call this before another
// SQLite call overwrites it.
StoreError SqliteConnection::lastError(int code) const {
    if (!m_db) {
        return error(code, QString::fromUtf8(sqlite3_errstr(code)));
    }
    return error(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

StoreError SqliteConnection::error(int code, const QString& description) {
    return StoreError{QStringLiteral("SQLite"), code, description};
}

} // namespace quenzo
