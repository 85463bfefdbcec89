// The user lookup and the sharing zone: cloud facilities that no window uses yet.
#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "services/MainQueue.h"
#include "services/Services.h"

namespace quenzo {

// Asks the service for the user behind a phone number and logs only which of three results came
// back. Without a database it logs the failure and asks nothing.
void TaskManager::discoverUsersUsingApp(const QString& phone) {
    CloudDatabase* database = Services::cloudDatabase();
    if (database == nullptr) {
        diag(QStringLiteral("Cloud Discover User: failed (no cloud database)"));
        return;
    }
    MainQueue* mainQueue = &Services::mainQueue();
    // The answer is neither kept nor shown; the number never reaches a diagnostic.
    database->discoverUserIdentity(phone, [mainQueue](std::optional<CloudUserIdentity> identity,
                                                      std::optional<CloudError> error) {
        // Only two booleans cross to the main thread, so the identity itself stays behind. An
        // error takes precedence: if both were given, the line would say "error".
        mainQueue->post([found = identity.has_value(), failed = error.has_value()] {
            diag(QStringLiteral("Cloud Discover User: %1")
                     .arg(failed  ? QStringLiteral("error")
                          : found ? QStringLiteral("found")
                                  : QStringLiteral("none")));
        });
    });
}

// Asks for a zone named "SharingZone" to be saved in the private database and passes the answer on
// to the handler, which may be empty.
void TaskManager::createSharingZone(CloudDatabase::ZoneHandler completionHandler) {
    CloudDatabase* database = Services::cloudDatabase();
    if (database == nullptr) {
        diag(QStringLiteral("Cloud Sharing Zone: failed (no cloud database)"));
        if (completionHandler) {
            // With no database the handler is posted, not called here, so it does not run inside
            // the caller's own call. It gets no zone and an error.
            Services::mainQueue().post([handler = std::move(completionHandler)] {
                handler(std::nullopt, CloudError{QStringLiteral("No cloud database")});
            });
        }
        return;
    }
    database->privateCloudDatabase().save(
        CloudRecordZone{CloudRecordZoneID{QStringLiteral("SharingZone")}},
        [handler = std::move(completionHandler)](std::optional<CloudRecordZone> zone,
                                                 std::optional<CloudError> error) {
            // The answer is passed on unchanged, on the thread that delivers it; no main queue
            // post happens on this path.
            if (handler) {
                handler(std::move(zone), std::move(error));
            }
        });
}

} // namespace quenzo
