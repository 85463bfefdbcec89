#pragma once

#include "services/ObjectStoreError.h"

#include <QString>
#include <QtGlobal>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quenzo {

// One prepared statement; every value reaches SQL as a bound parameter. Finalized with the object,
// so no statement outlives the call that made it.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The error of preparing, or of the last failed step.
    const std::optional<StoreError>& error() const { return m_error; }

    // Parameters count from 1; an absent text binds NULL.
    void bind(int index, const std::optional<QString>& text);
    void bind(int index, qint64 value);

    // True while a row is available; false when done or failed (see error()).
    bool step();
    // Runs a statement that returns no rows; resets it for the next use.
    bool run();
    void reset();

    std::optional<QString> text(int column) const;
    qint64 int64(int column) const;

private:
    void fail(int code);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::optional<StoreError> m_error;
};

} // namespace quenzo
