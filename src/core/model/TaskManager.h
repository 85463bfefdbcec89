#pragma once

#include "model/TaskView.h"
#include "model/task.h"
#include "services/CloudDatabase.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace quenzo {

class Preferences;

// The task manager's sort request: the column's identifier and the direction.
struct SortDescriptor {
    std::optional<QString> key;
    bool ascending = true;
};

// The colours a colour well and a description text take for the appearance.
struct WellColors {
    TaskColor well;
    TaskColor descriptionText;
};

// The task model: the task lists, the selection, the default times of new tasks, the search
// state, the status text of the last cloud operation and the settings. Its lists are used on the
// main thread only; the settings accessors and inDarkMode() are safe from any thread.
class TaskManager {
public:
    // The eleven column identifiers; the main table's columns carry the same strings.
    struct CellIdentifiers {
        static inline const QString NameCell = QStringLiteral("NameCellID");
        static inline const QString ClientCell = QStringLiteral("ClientCellID");
        static inline const QString TeamMemberCell = QStringLiteral("TeamMemberCellID");
        static inline const QString DateCell = QStringLiteral("DateCellID");
        static inline const QString StartTime = QStringLiteral("StartTimeID");
        static inline const QString EndTime = QStringLiteral("EndTimeID");
        static inline const QString DescCell = QStringLiteral("DescCellID");
        static inline const QString StatusCell = QStringLiteral("StatusCellID");
        static inline const QString PriorityCell = QStringLiteral("PriorityCellID");
        static inline const QString DueCell = QStringLiteral("DueCellID");
        static inline const QString KeyCell = QStringLiteral("KeyCellID");
    };

    // The names of the nine settings in the preferences store.
    struct defaultsKeys {
        static inline const QString keyOne = QStringLiteral("twilioSID");
        static inline const QString keyTwo = QStringLiteral("twillioSecret");
        static inline const QString keyThree = QStringLiteral("twillioSendingPhoneNo");
        static inline const QString keyFour = QStringLiteral("twillioNotifications");
        static inline const QString keyFive = QStringLiteral("twillioMessageTitle");
        static inline const QString keySix = QStringLiteral("twillioOverwrite");
        static inline const QString keySeven = QStringLiteral("twillioTestPhoneNo");
        static inline const QString keyEight = QStringLiteral("twillioMessageFooter");
        static inline const QString keyNine = QStringLiteral("twillioDelay");
    };

    // The preference that tells the application's own appearance choice.
    static inline const QString appearanceKey = QStringLiteral("AppleInterfaceStyle");

    TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    QList<task> tasks;
    // The rows of the main table for the chosen view, rebuilt from `tasks` by setFilter.
    TaskView tasksInView;
    QList<task> backupTasks;
    qint64 selected = -1;
    qint64 defaultStartHour = 8;
    qint64 defaultStartMin = 0;
    qint64 defaultEndHour = 17;
    qint64 defaultEndMin = 0;
    QString lastMessage;
    QString searchTerm;

    // While a search is active `backupTasks` is the full list and `tasks` the hits. Switching it
    // on copies `tasks` into `backupTasks`, switching it off copies it back.
    bool isSearching() const { return isSearching_; }
    void setIsSearching(bool searching);

    // The full list: `backupTasks` while searching, `tasks` otherwise.
    QList<task>& fullList() { return isSearching_ ? backupTasks : tasks; }
    const QList<task>& fullList() const { return isSearching_ ? backupTasks : tasks; }

    // Settings.
    void setTwilioSID(const QString& twilioSID);
    // False when the credential store refused; the preferences are then left as they were.
    bool setTwilioSecret(const QString& twillioSecret);
    void setTwilioSendingPhoneNo(const QString& twillioSendingPhoneNo);
    QString getTwilioSID() const;
    QString getTwilioSecret() const;
    QString getTwilioSendingPhoneNo() const;
    void setNotification(bool yn);
    bool getNotification() const;
    QString getMessageTitle() const;
    void setMessageTitle(const QString& messageTitle);
    QString getMessageFooter() const;
    void setMessageFooter(const QString& messageFooter);
    void setOverwrite(bool yn);
    bool getOverwrite() const;
    void setDelay(qint64 ms);
    qint64 getDelay() const;
    void setTestOhoneNo(const QString& testPhoneNo);
    QString getTestPhoneNo() const;

    // Reorders `tasks` by the column the descriptor names; stable; an unknown key does nothing.
    void sort(const SortDescriptor& sortDescriptor);

    // A task holding exactly these values, in addTask's argument order; the key is kept as given.
    static task makeTask(const QString& key, const QDateTime& date, const QString& name,
                         const QString& desc, const TaskColor& color, const QDateTime& due,
                         qint64 status, qint64 priority, const QString& statusName,
                         const QString& priorityName, bool hidden, qint64 startHour,
                         qint64 startMin, qint64 endHour, qint64 endMin, const QString& client,
                         const QString& teamMember);

    // Appends a task (to the full list) and makes its times the default times. An empty key is
    // replaced by a new upper-case UUID. Returns the key used.
    QString addTask(const QString& key, const QDateTime& date, const QString& name,
                    const QString& desc, const TaskColor& color, const QDateTime& due,
                    qint64 status, qint64 priority, const QString& statusName,
                    const QString& priorityName, bool hidden, qint64 startHour, qint64 startMin,
                    qint64 endHour, qint64 endMin, const QString& client,
                    const QString& teamMember);

    void editSelectedTask(const QDateTime& date, const QString& name, const QString& desc,
                          const TaskColor& color, const QDateTime& due, qint64 status,
                          qint64 priority, const QString& statusName, const QString& priorityName,
                          qint64 startHour, qint64 startMin, qint64 endHour, qint64 endMin,
                          const QString& client, const QString& teamMember);

    // Rebuilds `tasksInView` from `tasks` for view 0 to 9. `today` is the moment view 9 compares
    // with; it defaults to now, read once per call.
    void setFilter(qint64 itemStatus, std::optional<QDateTime> today = std::nullopt);

    // The colours for a dialog's well and description in the current appearance.
    WellColors changeColor() const;
    // The inversion of the well's colour, and the description text colour for the appearance.
    WellColors invertColorWheeel(const TaskColor& colorWell) const;

    qint64 setSelected(const QString& key);
    void swapSelected(bool upper);

    // The share text of the selected task, handed with its sender to the share presenter.
    void shareSelected(QObject* sender);
    // The share text of a task with the given title, footer and message key.
    static QString shareText(const task& t, const QString& title, const QString& footer,
                             const QString& messageKey);

    void closeSelected(QObject* sender = nullptr);
    void cloneSelected(QObject* sender = nullptr);

    bool inDarkMode() const;

    qint64 getSelectedTaskIndex() const { return selected; }
    task getSelectedTask() const;
    void removeSelected();
    void removeAll();
    void hideSelected();
    void unhideSelected();
    bool getHiddenSelected() const;

    // A new key: a random UUID in its 36-character upper-case form.
    static QString newKey();

    // ---- Cloud sync (defined in core/cloud) ----
    // The records of type "Task" in the private cloud database of Services::cloudDatabase().
    // Called on the main thread; each returns at once with its result flag as it stands then.
    // `completion`, when given, runs later on the main thread (through the main queue) with the
    // real outcome, once every answer of that invocation is in.
    class CloudKitError;
    template <typename Success, typename Failure> class CloudKitResult;
    class CloudKitController;
    using CloudCompletion = std::function<void(bool)>;

    bool addTaskToCloud(const QString& key, const QDateTime& date, const QString& name,
                        const QString& desc, const TaskColor& color, const QDateTime& due,
                        qint64 status, qint64 priority, const QString& statusName,
                        const QString& priorityName, bool hidden, qint64 startHour, qint64 startMin,
                        qint64 endHour, qint64 endMin, const QString& client,
                        const QString& teamMember, CloudCompletion completion = {});
    bool editTaskToCloud(const QString& key, const QDateTime& date, const QString& name,
                         const QString& desc, const TaskColor& color, const QDateTime& due,
                         qint64 status, qint64 priority, const QString& statusName,
                         const QString& priorityName, bool hidden, qint64 startHour,
                         qint64 startMin, qint64 endHour, qint64 endMin, const QString& client,
                         const QString& teamMember, CloudCompletion completion = {});
    bool deleteTaskToCloud(const QString& key, std::function<void(bool)> completion = {});
    // An empty cloud is a failure, unless `emptyCloudSucceeds` (nothing left to delete).
    bool deleteAllTasksToCloud(std::function<void(bool)> completion = {},
                               bool emptyCloudSucceeds = false);
    bool syncToCloudFromLocal(std::function<void(bool)> completion = {});
    bool syncToLocalFromCloud(std::function<void(bool)> completion = {});
    // Asks who uses the application with that phone number; the answer is not kept.
    void discoverUsersUsingApp(const QString& phone);
    // Saves the zone "SharingZone" to the private database; the handler runs on the cloud
    // service's thread with the service's answer.
    void createSharingZone(CloudDatabase::ZoneHandler completionHandler);
    // ---- end of cloud sync ----

private:
    bool validSelection() const;
    Preferences& defaults() const;

    bool isSearching_ = false;
};

// The one task manager, made on first use.
TaskManager& tskMgr();

} // namespace quenzo
