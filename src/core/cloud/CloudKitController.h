#pragma once

#include "cloud/CloudKitError.h"
#include "cloud/CloudKitResult.h"
#include "model/TaskManager.h"
#include "services/CloudDatabase.h"

namespace quenzo {

// A record saver on one database of the installed cloud service, with a typed result.
class TaskManager::CloudKitController {
public:
    using Result = CloudKitResult<CloudRecord, CloudKitError>;

    // On the public database.
    CloudKitController();
    explicit CloudKitController(CloudDatabaseScope scope);

    // The cloud service installed when the controller was made; null when none was.
    CloudDatabase* const container;
    CloudScopedDatabase publicDB;
    CloudScopedDatabase privateDB;
    CloudDatabaseScope scope;

    // The container's database for `scope`, asked anew at each call.
    CloudScopedDatabase currentDatabase() const;

    // Saves the record to currentDatabase(); `callback` runs once, later, on the main thread.
    void save(CloudRecord record, std::function<void(Result)> callback) const;
};

} // namespace quenzo
