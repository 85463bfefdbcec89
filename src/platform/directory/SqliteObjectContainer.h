#pragma once

#include "platform/directory/SqliteConnection.h"
#include "platform/directory/SqliteObjectContext.h"
#include "services/ObjectStore.h"

namespace quenzo {

// How a container reaches its store file.
struct SqliteStoreOptions {
    // Empty: the file named after the container in the application data folder.
    QString path;
    bool readOnly = false;
    // How long a statement waits for a lock that another connection holds.
    int busyTimeoutMs = 1000;
};

// A container of the directory store over its own SQLite connection: the file in WAL mode with
// the tables "Clients" and "TeamMembers" (name and phoneNo, nullable text) keyed by an identity
// that is never reused.
class SqliteObjectContainer : public ObjectContainer {
public:
    explicit SqliteObjectContainer(QString name = QStringLiteral("Model"),
                                   SqliteStoreOptions options = {});

    StoreLoadResult loadPersistentStores() override;
    ObjectContext& viewContext() override { return m_context; }

    QString name() const { return m_name; }
    static inline const QString storeType = QStringLiteral("SQLite");

private:
    std::optional<StoreError> open(const QString& path);

    QString m_name;
    SqliteStoreOptions m_options;
    SqliteConnection m_connection;
    SqliteObjectContext m_context;
};

} // namespace quenzo
