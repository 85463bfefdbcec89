// The push: every task of the list to its records, through the edit and, for a task with no
// record yet, the add.
#include "cloud/CloudCall.h"
#include "cloud/CloudTaskRecord.h"
#include "model/TaskManager.h"
#include "services/MainQueue.h"

namespace quenzo {

namespace cloud {

namespace {

// Saves a record; the answer is handled on the main thread, where an error clears `flag`.
void saveTaskRecord(const Call& call, const Flag& flag, CloudRecord record) {
    call.outcome->expect();
    call.privateDatabase().save(std::move(record), [call, flag](std::optional<CloudRecord> saved,
                                                                std::optional<CloudError> error) {
        call.mainQueue->post([call, flag, saved = saved.has_value(), error] {
            if (error) {
                flag->store(false);
                call.outcome->fail(QStringLiteral("save: ") + error->localizedDescription);
            } else if (!saved) {
                call.outcome->fail(QStringLiteral("save answered no record"));
            }
            call.outcome->answered();
        });
    });
}

} // namespace

bool addTask(const Call& call, const task& stored) {
    const Flag flag = newFlag();
    accountCheck(call, flag);
    saveTaskRecord(call, flag, newTaskRecord(stored));
    return flag->load();
}

bool editTask(const Call& call, const task& stored) {
    const Flag flag = newFlag();
    accountCheck(call, flag);
    call.outcome->expect();
    call.privateDatabase().perform(
        taskRecordsWithKey(stored.key), std::nullopt,
        // Handled on the cloud service's thread: it uses only the given values and issues new
        // requests. The appearance may have changed since; the colour was taken before.
        [call, flag, stored](QList<CloudRecord> records, std::optional<CloudError> error) {
            if (error) {
                flag->store(false);
                call.outcome->fail(QStringLiteral("query: ") + error->localizedDescription);
            } else if (records.isEmpty()) {
                flag->store(addTask(call, stored));
            } else {
                for (CloudRecord& record : records) {
                    updateTaskRecord(record, stored);
                    saveTaskRecord(call, flag, std::move(record));
                }
            }
            call.outcome->answered();
        });
    return flag->load();
}

// One add or edit: the call's checks and requests for a task of these held values.
bool taskCall(TaskManager& manager, const QString& label,
              bool (*operation)(const Call&, const task&), const task& values,
              TaskManager::CloudCompletion completion) {
    const auto call = beginCall(manager, label, std::move(completion));
    if (!call) {
        return false;
    }
    const bool result = operation(*call, storedForm(values, manager.inDarkMode()));
    call->outcome->issued();
    return result;
}

} // namespace cloud

bool TaskManager::addTaskToCloud(const QString& key, const QDateTime& date, const QString& name,
                                 const QString& desc, const TaskColor& color, const QDateTime& due,
                                 qint64 status, qint64 priority, const QString& statusName,
                                 const QString& priorityName, bool hidden, qint64 startHour,
                                 qint64 startMin, qint64 endHour, qint64 endMin,
                                 const QString& client, const QString& teamMember,
                                 CloudCompletion completion) {
    return cloud::taskCall(*this, QStringLiteral("Cloud Add"), cloud::addTask,
                           makeTask(key, date, name, desc, color, due, status, priority, statusName,
                                    priorityName, hidden, startHour, startMin, endHour, endMin,
                                    client, teamMember),
                           std::move(completion));
}

bool TaskManager::editTaskToCloud(const QString& key, const QDateTime& date, const QString& name,
                                  const QString& desc, const TaskColor& color, const QDateTime& due,
                                  qint64 status, qint64 priority, const QString& statusName,
                                  const QString& priorityName, bool hidden, qint64 startHour,
                                  qint64 startMin, qint64 endHour, qint64 endMin,
                                  const QString& client, const QString& teamMember,
                                  CloudCompletion completion) {
    return cloud::taskCall(*this, QStringLiteral("Cloud Edit"), cloud::editTask,
                           makeTask(key, date, name, desc, color, due, status, priority, statusName,
                                    priorityName, hidden, startHour, startMin, endHour, endMin,
                                    client, teamMember),
                           std::move(completion));
}

bool TaskManager::syncToCloudFromLocal(std::function<void(bool)> completion) {
    const auto call = cloud::beginCall(
        *this, QStringLiteral("Cloud Push %1 tasks").arg(tasks.size()), std::move(completion));
    if (!call) {
        return false;
    }
    // While a search is active `tasks` holds only the hits, so only those are pushed. Every
    // colour is taken in the appearance of this moment, as the held colours are.
    bool result = true;
    const bool darkMode = inDarkMode();
    const qsizetype n = tasks.size();
    for (qsizetype i = 0; i < n; ++i) {
        result = cloud::editTask(*call, cloud::storedForm(tasks.at(i), darkMode));
    }
    call->outcome->issued();
    return result;
}

} // namespace quenzo
