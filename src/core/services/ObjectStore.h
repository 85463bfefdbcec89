#pragma once

#include "services/ObjectStoreError.h"
#include "services/ObjectStoreRecords.h"

#include <optional>
#include <vector>

namespace quenzo {

// The rows of both entities as one pane sees them: read from the store all at once when the
// store opens, changed in memory, written back only by save(). Main thread only.
class ObjectContext {
public:
    virtual ~ObjectContext() = default;

    virtual int count(DirectoryEntity entity) const = 0;
    virtual DirectoryRecord record(DirectoryEntity entity, int row) const = 0;

    // Appends a row with both attributes absent and returns its index.
    virtual int insert(DirectoryEntity entity) = 0;
    // Setting the value a row already holds is no change.
    virtual void setName(DirectoryEntity entity, int row, std::optional<QString> name) = 0;
    virtual void setPhoneNo(DirectoryEntity entity, int row, std::optional<QString> phoneNo) = 0;
    virtual void remove(DirectoryEntity entity, int row) = 0;

    // Forgets the rows of the entity held here and every change made to them, as if the store
    // had none when it was read; the store itself is not touched.
    virtual void dropRows(DirectoryEntity entity) = 0;

    // Whether save() has anything to write.
    virtual bool hasChanges() const = 0;
    // Writes the rows inserted, changed and removed since the last save in one transaction.
    // Rows that are gone from the store stay gone. On failure nothing is written and the changes
    // are kept, so a later save can try again.
    virtual std::optional<StoreError> save() = 0;

    // Deletes every stored row of the entity named "Clients" or "TeamMembers" at once, in the
    // store only: rows this or any other context already holds are not touched.
    virtual std::optional<StoreError> executeBatchDelete(const QString& entityName) = 0;

    // Copies of every row of one entity, for example fetch<Clients>().
    template <class Record> std::vector<Record> fetch() const {
        std::vector<Record> records;
        const int n = count(Record::entity);
        records.reserve(static_cast<size_t>(n));
        for (int row = 0; row < n; ++row) {
            Record r;
            static_cast<DirectoryRecord&>(r) = record(Record::entity, row);
            records.push_back(std::move(r));
        }
        return records;
    }
};

// Where a store lives and of what kind it is.
struct StoreDescription {
    QString location;
    QString type;
};

struct StoreLoadResult {
    StoreDescription description;
    std::optional<StoreError> error;
};

// A pane's own container of the store "Model": its own connection and its own view context.
class ObjectContainer {
public:
    virtual ~ObjectContainer() = default;

    // Opens the store and reads its rows into the view context. Prints "---Persistent Store---:"
    // with the store's location and type, or "Unable to Add Persistent Store" and the error. The
    // view context is usable (empty) after a failure; its saves then fail.
    virtual StoreLoadResult loadPersistentStores() = 0;
    virtual ObjectContext& viewContext() = 0;
};

} // namespace quenzo
