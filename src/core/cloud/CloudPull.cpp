// The pull: every task record, merged into the task list on the main thread.
#include "cloud/CloudCall.h"
#include "cloud/CloudMerge.h"
#include "cloud/CloudTaskRecord.h"
#include "model/TaskManager.h"
#include "services/MainQueue.h"
#include "services/NotificationCenter.h"

namespace quenzo {

bool TaskManager::syncToLocalFromCloud(std::function<void(bool)> completion) {
    const auto call = cloud::beginCall(*this, QStringLiteral("Cloud Pull"), std::move(completion));
    if (!call) {
        return false;
    }
    const cloud::Flag flag = cloud::newFlag();
    cloud::accountCheck(*call, flag);
    call->outcome->expect();
    call->privateDatabase().perform(
        cloud::allTaskRecords(), std::nullopt,
        [call = *call, flag](QList<CloudRecord> records, std::optional<CloudError> error) {
            // The whole merge runs on the main thread as one piece, so no other main-thread
            // work sees a half-merged list.
            call.mainQueue->post([call, flag, records = std::move(records), error] {
                if (error || records.isEmpty()) {
                    // Nothing merged, nothing posted, no status text.
                    flag->store(false);
                    call.outcome->fail(error
                                           ? QStringLiteral("query: ") + error->localizedDescription
                                           : QStringLiteral("no records"));
                    call.outcome->answered();
                    return;
                }
                cloud::mergeTaskRecords(*call.manager, records);
                NotificationCenter::defaultCenter().post(Notification::reload);
                if (flag->load()) {
                    call.manager->lastMessage = QStringLiteral("-iCloud:Update Complete!-");
                }
                NotificationCenter::defaultCenter().post(Notification::update);
                call.outcome->answered();
            });
        });
    call->outcome->issued();
    return flag->load();
}

} // namespace quenzo
