/*
 * Starts a cloud operation and checks that its account is usable. beginCall bundles the installed
 * services with one shared outcome; accountCheck reports failures to that outcome and changes the
 * task manager only in a main queue job. Copies of the bundle in callbacks keep the outcome alive,
 * but the manager, database and queue are plain pointers and must outlive pending answers.
 */
#include "cloud/CloudCall.h"

#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "services/MainQueue.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

namespace quenzo::cloud {

std::optional<Call> beginCall(TaskManager& manager, const QString& label,
                              std::function<void(bool)> completion) {
    MainQueue& mainQueue = Services::mainQueue();
    CloudDatabase* database = Services::cloudDatabase();
    if (database == nullptr) {
        diag(label + QStringLiteral(": failed (no cloud database)"));
        // The completion may be empty, and calling an empty std::function throws.
        if (completion) {
            mainQueue.post([completion = std::move(completion)] { completion(false); });
        }
        return std::nullopt;
    }
    return Call{&manager, database, &mainQueue,
                std::make_shared<Outcome>(label, mainQueue, std::move(completion))};
}

QString accountStatusText(CloudAccountStatus status) {
    switch (status) {
    case CloudAccountStatus::available:
        return {};
    case CloudAccountStatus::restricted:
        return QStringLiteral("-iCloud:Cannot Login (Restricted)-");
    case CloudAccountStatus::noAccount:
        return QStringLiteral("-iCloud:User is NOT Logged In-");
    case CloudAccountStatus::couldNotDetermine:
        break;
    }
    return QStringLiteral("-iCloud:Cannot Login (Unknown)-");
}

void accountCheck(const Call& call, const Flag& flag) {
    // Announced before the request goes out; each path below pairs it with one answered().
    call.outcome->expect();
    call.database->accountStatus([call, flag](CloudAccountStatus status,
                                              std::optional<CloudError> error) {
        if (error) {
            call.outcome->fail(QStringLiteral("account status: ") + error->localizedDescription);
            call.outcome->answered();
            return;
        }
        call.mainQueue->post([call, flag, status] {
            if (status != CloudAccountStatus::available) {
                call.manager->lastMessage = accountStatusText(status);
                // The flag starts true and is only ever cleared here, so a usable account cannot
                // undo an earlier failure.
                flag->store(false);
                call.outcome->fail(
                    QStringLiteral("account status %1").arg(static_cast<int>(status)));
            }
            NotificationCenter::defaultCenter().post(Notification::update);
            // Comes last, after the flag and status text are set.
            call.outcome->answered();
        });
    });
}

} // namespace quenzo::cloud
