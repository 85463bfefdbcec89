#pragma once

#include "cloud/CloudOutcome.h"
#include "services/CloudDatabase.h"

#include <atomic>
#include <memory>
#include <optional>

namespace quenzo {
class MainQueue;
class TaskManager;
struct task;
} // namespace quenzo

namespace quenzo::cloud {

// The result flag of one invocation of one operation, shared with its callbacks.
using Flag = std::shared_ptr<std::atomic<bool>>;
inline Flag newFlag() {
    return std::make_shared<std::atomic<bool>>(true);
}

// What the requests of one top-level operation share: the services it was started with and
// its outcome.
struct Call {
    TaskManager* manager;
    CloudDatabase* database;
    MainQueue* mainQueue;
    std::shared_ptr<Outcome> outcome;

    CloudScopedDatabase privateDatabase() const { return database->privateCloudDatabase(); }
};

// Starts a top-level operation with the installed services. Without a cloud database it prints
// a diagnostic, hands `completion` false and gives nothing.
std::optional<Call> beginCall(TaskManager& manager, const QString& label,
                              std::function<void(bool)> completion);

// The status text of an account status that prevents cloud use; a value outside the four
// known ones counts as "could not be determined".
QString accountStatusText(CloudAccountStatus status);

// Asks for the account status. On the main thread the answer sets the status text and clears
// `flag` for an unusable account, then posts "update"; an error answer changes nothing there.
void accountCheck(const Call& call, const Flag& flag);

// The add and the edit of one task within `call`, for values in their stored form (taken with
// the appearance on the main thread when the call is made, see storedForm); each returns its
// flag as it stands once its requests are issued. Callable from the cloud service's thread.
bool addTask(const Call& call, const task& stored);
bool editTask(const Call& call, const task& stored);

} // namespace quenzo::cloud
