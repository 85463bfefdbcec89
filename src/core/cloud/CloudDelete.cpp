// The deletes: the records of one key, or every task record. Their answers are handled on the
// cloud service's thread and touch only the result flag and the outcome.
#include "cloud/CloudCall.h"
#include "cloud/CloudTaskRecord.h"
#include "model/TaskManager.h"

namespace quenzo {

namespace {

// Deletes take two rounds: a query finds the matching records, then its answer issues one delete
// for each record found, so several records under one key all go. Both rounds report to the same
// outcome, and one failed delete is enough to make the completion get false while the other
// deletes still run.
bool deleteTaskRecords(TaskManager& manager, const QString& label, CloudQuery query,
                       std::function<void(bool)> completion, bool emptySucceeds) {
    const auto call = cloud::beginCall(manager, label, std::move(completion));
    if (!call) {
        return false;
    }
    const cloud::Flag flag = cloud::newFlag();
    cloud::accountCheck(*call, flag);
    // Counted before the request goes out. The answer arrives on another thread and may be handled
    // before perform returns; uncounted, it could bring the count to zero and finish the operation
    // early.
    call->outcome->expect();
    // The handler holds its own copies of the call and the flag, since it may run after this
    // function has returned.
    call->privateDatabase().perform(
        std::move(query), std::nullopt,
        [call = *call, flag, emptySucceeds](QList<CloudRecord> records,
                                            std::optional<CloudError> error) {
            if (error) {
                flag->store(false);
                call.outcome->fail(QStringLiteral("query: ") + error->localizedDescription);
            } else if (records.isEmpty()) {
                // Nothing to delete counts as a failure, unless the caller only wants none left.
                if (!emptySucceeds) {
                    flag->store(false);
                    call.outcome->fail(QStringLiteral("no record found"));
                }
            } else {
                for (const CloudRecord& record : std::as_const(records)) {
                    // Each delete is counted before the query's own answer is given back below.
                    // With three records and only the query still awaited, the count goes from 1
                    // to 4, then to 3, and the last delete answer brings it to 0.
                    call.outcome->expect();
                    call.privateDatabase().deleteRecord(
                        record.recordID(), [call, flag](std::optional<CloudRecordID> deleted,
                                                        std::optional<CloudError> error) {
                            if (error) {
                                flag->store(false);
                                call.outcome->fail(QStringLiteral("delete: ") +
                                                   error->localizedDescription);
                            } else if (!deleted) {
                                call.outcome->fail(QStringLiteral("delete answered no record"));
                            }
                            call.outcome->answered();
                        });
                }
            }
            call.outcome->answered();
        });
    // Gives back the count the outcome starts with. If every answer is already in, this call is
    // the one that finishes the operation.
    call->outcome->issued();
    // The flag as it stands now: an answer that comes later can still clear it, but only the
    // completion then tells the caller.
    return flag->load();
}

} // namespace

// Finding no record for the key is reported as a failure here.
bool TaskManager::deleteTaskToCloud(const QString& key, std::function<void(bool)> completion) {
    return deleteTaskRecords(*this, QStringLiteral("Cloud Delete"), cloud::taskRecordsWithKey(key),
                             std::move(completion), false);
}

bool TaskManager::deleteAllTasksToCloud(std::function<void(bool)> completion,
                                        bool emptyCloudSucceeds) {
    return deleteTaskRecords(*this, QStringLiteral("Cloud Delete All"), cloud::allTaskRecords(),
                             std::move(completion), emptyCloudSucceeds);
}

} // namespace quenzo
