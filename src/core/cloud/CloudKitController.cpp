/*
 * Saves one record to the database of a chosen scope and turns the service's pair of optional
 * answers into a single success or failure value. Each path of a save, including the one with no
 * database, ends in the same delivery step, which posts the callback to the main queue.
 */
#include "cloud/CloudKitController.h"

#include "services/MainQueue.h"
#include "services/Services.h"

namespace quenzo {

TaskManager::CloudKitController::CloudKitController()
    : CloudKitController(CloudDatabaseScope::publicScope) {}

// The container is declared before the two databases in the class, so it is already set when they
// are built from it.
TaskManager::CloudKitController::CloudKitController(CloudDatabaseScope scope)
    : container(Services::cloudDatabase())
    , publicDB(container, CloudDatabaseScope::publicScope)
    , privateDB(container, CloudDatabaseScope::privateScope)
    , scope(scope) {}

CloudScopedDatabase TaskManager::CloudKitController::currentDatabase() const {
    return container != nullptr ? container->database(scope) : CloudScopedDatabase(nullptr, scope);
}

void TaskManager::CloudKitController::save(CloudRecord record,
                                           std::function<void(Result)> callback) const {
    // Looked up now and captured, so the answer's thread has no need to ask Services for it.
    MainQueue* mainQueue = &Services::mainQueue();
    auto deliver = [mainQueue, callback = std::move(callback)](Result result) {
        mainQueue->post([callback, result = std::move(result)] {
            if (callback) {
                callback(result);
            }
        });
    };
    const CloudScopedDatabase database = currentDatabase();
    // Reported through the queue like a real answer, so the caller sees one calling pattern.
    if (database.container() == nullptr) {
        deliver(Result::failure(CloudKitError::general(QStringLiteral("No cloud database"))));
        return;
    }
    database.save(std::move(record), [deliver](std::optional<CloudRecord> saved,
                                               std::optional<CloudError> error) {
        // An error wins over a record if both are given; neither of them gives emptyresult.
        if (error) {
            deliver(Result::failure(CloudKitError::general(error->localizedDescription)));
        } else if (saved) {
            deliver(Result::success(std::move(*saved)));
        } else {
            deliver(Result::failure(CloudKitError::emptyresult()));
        }
    });
}

} // namespace quenzo
