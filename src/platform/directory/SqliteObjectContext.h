#pragma once

#include "services/ObjectStore.h"

#include <array>
#include <vector>

namespace quenzo {

class SqliteConnection;

// A view context over one SQLite connection: every row is read once, when the store opens, and no
// statement stays open afterwards, so contexts of several panes never lock each other.
class SqliteObjectContext : public ObjectContext {
public:
    // The connection belongs to the container and outlives the context.
    explicit SqliteObjectContext(SqliteConnection& connection);

    // Replaces the held rows with the stored ones and forgets all changes.
    std::optional<StoreError> fetchAll();

    int count(DirectoryEntity entity) const override;
    DirectoryRecord record(DirectoryEntity entity, int row) const override;
    int insert(DirectoryEntity entity) override;
    void setName(DirectoryEntity entity, int row, std::optional<QString> name) override;
    void setPhoneNo(DirectoryEntity entity, int row, std::optional<QString> phoneNo) override;
    void remove(DirectoryEntity entity, int row) override;
    void dropRows(DirectoryEntity entity) override;
    bool hasChanges() const override;
    std::optional<StoreError> save() override;
    std::optional<StoreError> executeBatchDelete(const QString& entityName) override;

private:
    struct Row {
        qint64 id = 0; // 0 until the row has been stored
        DirectoryRecord values;
        bool changed = false;
    };
    struct Rows {
        std::vector<Row> rows;
        std::vector<qint64> removedIds;
    };

    Rows& rowsOf(DirectoryEntity entity);
    const Rows& rowsOf(DirectoryEntity entity) const;
    Row* rowAt(DirectoryEntity entity, int row);
    std::optional<StoreError> writeChanges(DirectoryEntity entity,
                                           std::vector<std::pair<size_t, qint64>>& newIds);

    SqliteConnection& m_connection;
    std::array<Rows, 2> m_entities;
};

} // namespace quenzo
