/*
 * Wraps one sqlite3_stmt so that preparing, binding and running can be called in a row and checked
 * once at the end. The first failure stays in m_error, and reset does not clear it; from then on
 * step does nothing and run reports failure. Column values may be read only after step has
 * returned true and before the next step or reset.
 */
#include "platform/directory/SqliteStatement.h"

#include "platform/directory/SqliteConnection.h"

#include <sqlite3.h>

namespace quenzo {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
    : m_db(db) {
    if (!db) {
        m_error = SqliteConnection::error(SQLITE_MISUSE, QStringLiteral("the store is not open"));
        return;
    }
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(int index, const std::optional<QString>& text) {
    if (!m_stmt) {
        return;
    }
    int rc = SQLITE_OK;
    if (text) {
        const QByteArray bytes = text->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array is gone when bind
        // returns. The length counts UTF-8 bytes, not characters: "é" passes 2.
        rc = sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()),
                               SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_null(m_stmt, index);
    }
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

void SqliteStatement::bind(int index, qint64 value) {
    if (!m_stmt) {
        return;
    }
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

bool SqliteStatement::step() {
    if (!m_stmt || m_error) {
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        fail(rc);
    }
    return false;
}

bool SqliteStatement::run() {
    step();
    // Needed before the next bind, which SQLite refuses on a statement that has been stepped but
    // not reset.
    reset();
    return !m_error;
}

void SqliteStatement::reset() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

std::optional<QString> SqliteStatement::text(int column) const {
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    // The text is fetched before its length because a conversion to UTF-8 can change the byte
    // count.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

qint64 SqliteStatement::int64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

// The message belongs to the connection, so this has to run right after the call that failed.
void SqliteStatement::fail(int code) {
    if (!m_error) {
        m_error = SqliteConnection::error(code, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
}

} // namespace quenzo
