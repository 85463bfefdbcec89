/*
 * Keeps the rows of both entities in memory and writes the edits back in one transaction. Callers
 * address rows by position, while the database knows them by id; an id of 0 marks a row not stored
 * yet. Edits only touch memory: they set a changed flag, append a row or note a removed id, and
 * save turns these marks into UPDATE, INSERT and DELETE statements. The marks are cleared only
 * after the commit, so a failed save can be repeated. The batch delete stands apart and goes
 * straight to the database.
 */
#include "platform/directory/SqliteObjectContext.h"

#include "platform/directory/SqliteConnection.h"
#include "platform/directory/SqliteStatement.h"
#include "services/Diagnostics.h"

#include <sqlite3.h>

namespace quenzo {

namespace {

// Table names come from the entity, never from outside text.
const char* selectSql(DirectoryEntity entity) {
    return entity == DirectoryEntity::Clients
               ? "SELECT id, name, phoneNo FROM Clients ORDER BY id"
               : "SELECT id, name, phoneNo FROM TeamMembers ORDER BY id";
}

const char* insertSql(DirectoryEntity entity) {
    return entity == DirectoryEntity::Clients
               ? "INSERT INTO Clients (name, phoneNo) VALUES (?1, ?2)"
               : "INSERT INTO TeamMembers (name, phoneNo) VALUES (?1, ?2)";
}

const char* updateSql(DirectoryEntity entity) {
    return entity == DirectoryEntity::Clients
               ? "UPDATE Clients SET name = ?1, phoneNo = ?2 WHERE id = ?3"
               : "UPDATE TeamMembers SET name = ?1, phoneNo = ?2 WHERE id = ?3";
}

const char* deleteSql(DirectoryEntity entity) {
    return entity == DirectoryEntity::Clients ? "DELETE FROM Clients WHERE id = ?1"
                                              : "DELETE FROM TeamMembers WHERE id = ?1";
}

const char* deleteAllSql(DirectoryEntity entity) {
    return entity == DirectoryEntity::Clients ? "DELETE FROM Clients" : "DELETE FROM TeamMembers";
}

constexpr DirectoryEntity allEntities[] = {DirectoryEntity::Clients, DirectoryEntity::TeamMembers};

} // namespace

SqliteObjectContext::SqliteObjectContext(SqliteConnection& connection)
    : m_connection(connection) {}

std::optional<StoreError> SqliteObjectContext::fetchAll() {
    // One read transaction, so both entities come from the same state of the store.
    if (auto error = m_connection.exec("BEGIN")) {
        return error;
    }
    // Rows gather in a local array and replace the held ones only at the end, so a failed fetch
    // leaves the held rows and their pending changes as they were.
    std::array<Rows, 2> fetched;
    for (DirectoryEntity entity : allEntities) {
        SqliteStatement select(m_connection.handle(), selectSql(entity));
        auto& rows = fetched[static_cast<size_t>(entity)].rows;
        while (select.step()) {
            rows.push_back(Row{select.int64(0), {select.text(1), select.text(2)}, false});
        }
        // step returns false both at the end of the rows and on failure, and only the error tells
        // the two apart. The transaction has to be ended here, or the next BEGIN on this
        // connection would fail.
        if (select.error()) {
            m_connection.exec("ROLLBACK");
            return select.error();
        }
    }
    m_connection.exec("COMMIT");
    m_entities = std::move(fetched);
    return std::nullopt;
}

// The entity's numeric value is the array index, so it must be 0 or 1; another entity needs a
// larger array here, in fetchAll and in save.
SqliteObjectContext::Rows& SqliteObjectContext::rowsOf(DirectoryEntity entity) {
    return m_entities[static_cast<size_t>(entity)];
}

const SqliteObjectContext::Rows& SqliteObjectContext::rowsOf(DirectoryEntity entity) const {
    return m_entities[static_cast<size_t>(entity)];
}

// Returns null for a position out of range, which turns the setters and remove into no-ops. The
// pointer holds only until a row is added or erased.
SqliteObjectContext::Row* SqliteObjectContext::rowAt(DirectoryEntity entity, int row) {
    auto& rows = rowsOf(entity).rows;
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) {
        return nullptr;
    }
    return &rows[static_cast<size_t>(row)];
}

int SqliteObjectContext::count(DirectoryEntity entity) const {
    return static_cast<int>(rowsOf(entity).rows.size());
}

// A position out of range gives a default record instead of an error.
DirectoryRecord SqliteObjectContext::record(DirectoryEntity entity, int row) const {
    const auto& rows = rowsOf(entity).rows;
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) {
        return {};
    }
    return rows[static_cast<size_t>(row)].values;
}

// The new row goes last and its position is returned: with 3 rows held, the result is 3. Its id of
// 0 already counts as a change, so it is stored even if no value is ever set.
int SqliteObjectContext::insert(DirectoryEntity entity) {
    auto& rows = rowsOf(entity).rows;
    rows.push_back(Row{});
    return static_cast<int>(rows.size()) - 1;
}

void SqliteObjectContext::setName(DirectoryEntity entity, int row, std::optional<QString> name) {
    Row* r = rowAt(entity, row);
    // Setting an equal value marks nothing, but an absent name and an empty one differ. The flag
    // does not remember the stored value: changing A to B and back to A still leads to an UPDATE.
    if (r && r->values.name != name) {
        r->values.name = std::move(name);
        r->changed = true;
    }
}

void SqliteObjectContext::setPhoneNo(DirectoryEntity entity, int row,
                                     std::optional<QString> phoneNo) {
    Row* r = rowAt(entity, row);
    if (r && r->values.phoneNo != phoneNo) {
        r->values.phoneNo = std::move(phoneNo);
        r->changed = true;
    }
}

// Later rows move up by one, so positions a caller kept from before are stale. With ids 5, 0, 7,
// removing row 1 notes nothing because that row was never stored; removing row 0 then notes id 5,
// and id 7 becomes row 0.
void SqliteObjectContext::remove(DirectoryEntity entity, int row) {
    Row* r = rowAt(entity, row);
    if (!r) {
        return;
    }
    Rows& rows = rowsOf(entity);
    if (r->id != 0) {
        rows.removedIds.push_back(r->id);
    }
    rows.rows.erase(rows.rows.begin() + row);
}

// Forgets the noted removals along with the rows, so a later save deletes nothing for them. The
// database itself is not touched.
void SqliteObjectContext::dropRows(DirectoryEntity entity) {
    rowsOf(entity) = Rows{};
}

bool SqliteObjectContext::hasChanges() const {
    for (const Rows& rows : m_entities) {
        if (!rows.removedIds.empty()) {
            return true;
        }
        for (const Row& r : rows.rows) {
            if (r.id == 0 || r.changed) {
                return true;
            }
        }
    }
    return false;
}

// Must run inside the transaction that save opens, and leaves the held rows unmodified. New ids
// are handed back as pairs of position and id: for rows with ids 4 (changed), 0 and 0, row 0 is
// updated and newIds gets entries for positions 1 and 2.
std::optional<StoreError>
SqliteObjectContext::writeChanges(DirectoryEntity entity,
                                  std::vector<std::pair<size_t, qint64>>& newIds) {
    Rows& rows = rowsOf(entity);
    // A row that another pane or a batch delete removed matches no id here: deleting or updating
    // it changes nothing, and nothing brings it back.
    if (!rows.removedIds.empty()) {
        SqliteStatement del(m_connection.handle(), deleteSql(entity));
        for (qint64 id : rows.removedIds) {
            del.bind(1, id);
            if (!del.run()) {
                return del.error();
            }
        }
    }
    SqliteStatement update(m_connection.handle(), updateSql(entity));
    SqliteStatement insert(m_connection.handle(), insertSql(entity));
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const Row& r = rows.rows[i];
        if (r.id == 0) {
            insert.bind(1, r.values.name);
            insert.bind(2, r.values.phoneNo);
            if (!insert.run()) {
                return insert.error();
            }
            // Read at once, because the next insert on this connection replaces the value.
            newIds.emplace_back(i, sqlite3_last_insert_rowid(m_connection.handle()));
        } else if (r.changed) {
            update.bind(1, r.values.name);
            update.bind(2, r.values.phoneNo);
            update.bind(3, r.id);
            if (!update.run()) {
                return update.error();
            }
        }
    }
    return std::nullopt;
}

std::optional<StoreError> SqliteObjectContext::save() {
    if (!hasChanges()) {
        return std::nullopt;
    }
    // IMMEDIATE takes the write lock first, so a busy store fails before anything is written.
    if (auto error = m_connection.exec("BEGIN IMMEDIATE")) {
        diag(QStringLiteral("Unable to Save Directory: ") + error->text());
        return error;
    }
    std::array<std::vector<std::pair<size_t, qint64>>, 2> newIds;
    std::optional<StoreError> error;
    for (DirectoryEntity entity : allEntities) {
        error = writeChanges(entity, newIds[static_cast<size_t>(entity)]);
        if (error) {
            break;
        }
    }
    if (!error) {
        error = m_connection.exec("COMMIT");
    }
    // This also covers a failed COMMIT, which can leave the transaction open. The error was copied
    // before the ROLLBACK, so the caller gets the original cause, and the untouched marks let the
    // next save write the same changes again.
    if (error) {
        m_connection.exec("ROLLBACK");
        diag(QStringLiteral("Unable to Save Directory: ") + error->text());
        return error;
    }
    // Only now that the transaction holds do the rows take their identities.
    for (DirectoryEntity entity : allEntities) {
        Rows& rows = rowsOf(entity);
        // The positions still fit, since no row was added or erased after writeChanges collected
        // them.
        for (const auto& [index, id] : newIds[static_cast<size_t>(entity)]) {
            rows.rows[index].id = id;
        }
        for (Row& r : rows.rows) {
            r.changed = false;
        }
        rows.removedIds.clear();
    }
    return std::nullopt;
}

// The name is only looked up, and the SQL text comes from the resulting entity. Held rows stay as
// they are, so the caller has to use dropRows or fetchAll to see the deletion; until then, updates
// to the deleted rows match nothing, while unsaved rows would still be inserted.
std::optional<StoreError> SqliteObjectContext::executeBatchDelete(const QString& entityName) {
    const std::optional<DirectoryEntity> entity = directoryEntityNamed(entityName);
    if (!entity) {
        return SqliteConnection::error(SQLITE_MISUSE,
                                       QStringLiteral("no entity named \"%1\"").arg(entityName));
    }
    // No BEGIN is issued here, so outside an open transaction the delete commits by itself and
    // does not wait for save.
    SqliteStatement del(m_connection.handle(), deleteAllSql(*entity));
    if (!del.run()) {
        diag(QStringLiteral("Unable to Delete ") + entityName + QStringLiteral(": ") +
             del.error()->text());
        return del.error();
    }
    diag(QStringLiteral("Batch Delete: ") + entityName + QStringLiteral(" ") +
         QString::number(sqlite3_changes(m_connection.handle())));
    return std::nullopt;
}

} // namespace quenzo
