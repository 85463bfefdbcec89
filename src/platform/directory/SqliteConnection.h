#pragma once

#include "services/ObjectStoreError.h"

#include <QString>
#include <optional>

struct sqlite3;

namespace quenzo {

// One connection to an SQLite file, closed with the object.
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file, creating it unless read-only. A lock held by another connection is waited
    // for up to busyTimeoutMs before a statement fails.
    std::optional<StoreError> open(const QString& path, bool readOnly, int busyTimeoutMs);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // Runs statements that take no parameters and return no rows.
    std::optional<StoreError> exec(const char* sql);

    // The connection's last error with the given result code.
    StoreError lastError(int code) const;
    static StoreError error(int code, const QString& description);

private:
    sqlite3* m_db = nullptr;
};

} // namespace quenzo
