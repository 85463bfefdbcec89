/*
 * Works out where the store file lies, opens it and fills the context from it, reporting the
 * outcome in a StoreLoadResult. The context works through the container's own connection and gets
 * its stored rows only when loadPersistentStores reaches the fetch. The steps in open build on
 * each other: file access, connection, journal mode, tables, then the first fetch.
 */
#include "platform/directory/SqliteObjectContainer.h"

#include "platform/PrivateDatabaseFile.h"
#include "services/Diagnostics.h"
#include "services/DocumentsFolder.h"

#include <sqlite3.h>

namespace quenzo {

namespace {

// AUTOINCREMENT does not hand out a deleted row's id again, so a context still holding that id
// cannot touch a newer row. Generated ids start at 1, which leaves 0 free to mark an unsaved row.
constexpr const char* schemaSql =
    "CREATE TABLE IF NOT EXISTS Clients ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, phoneNo TEXT);"
    "CREATE TABLE IF NOT EXISTS TeamMembers ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, phoneNo TEXT);";

} // namespace

SqliteObjectContainer::SqliteObjectContainer(QString name, SqliteStoreOptions options)
    : m_name(std::move(name))
    , m_options(std::move(options))
    , m_context(m_connection) {}

StoreLoadResult SqliteObjectContainer::loadPersistentStores() {
    StoreLoadResult result;
    result.description.type = storeType;
    if (m_options.path.isEmpty()) {
        const QString folder = applicationDataFolder();
        if (!folder.isEmpty()) {
            result.description.location = folder + QLatin1Char('/') + m_name;
        }
    } else {
        result.description.location = m_options.path;
    }

    if (result.description.location.isEmpty()) {
        result.error = SqliteConnection::error(
            SQLITE_CANTOPEN, QStringLiteral("the application data folder cannot be made"));
    } else {
        result.error = open(result.description.location);
    }

    // A failure after the file was opened also ends with a closed connection, so later statements
    // report that the store is not open.
    if (result.error) {
        m_connection.close();
        diag(QStringLiteral("Unable to Add Persistent Store"));
        diag(result.error->text());
    } else {
        diag(QStringLiteral("---Persistent Store---: ") + result.description.location +
             QLatin1Char(' ') + result.description.type);
    }
    return result;
}

std::optional<StoreError> SqliteObjectContainer::open(const QString& path) {
    // Names and phone numbers: the store is its owner's only.
    if (const std::optional<QString> error = makeDatabaseFilePrivate(path, !m_options.readOnly)) {
        return SqliteConnection::error(SQLITE_CANTOPEN,
                                       *error + QStringLiteral(" (") + path + QLatin1Char(')'));
    }
    if (auto error = m_connection.open(path, m_options.readOnly, m_options.busyTimeoutMs)) {
        error->localizedDescription += QStringLiteral(" (") + path + QLatin1Char(')');
        return error;
    }
    // Both statements can write to the file, so a read-only store skips them and must already hold
    // the tables, or the fetch fails.
    if (!m_options.readOnly) {
        if (auto error = m_connection.exec("PRAGMA journal_mode = WAL")) {
            return error;
        }
        if (auto error = m_connection.exec(schemaSql)) {
            return error;
        }
    }
    return m_context.fetchAll();
}

} // namespace quenzo
