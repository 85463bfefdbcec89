/*
 * Holds the tasks in memory and does the adding, editing, moving, hiding and removing on them. The
 * changes to single tasks go through fullList(), so during a search they reach `backupTasks` and
 * not the hits in `tasks`; setFilter reads `tasks`, so the view then shows hits. Most operations
 * act on `selected`, a position in the full list, and do nothing to the list when it is out of
 * range. A view is a snapshot: after a change setFilter must run again for `tasksInView` to
 * follow.
 */
#include "model/TaskManager.h"

#include "model/CalendarDay.h"

#include "services/Appearance.h"
#include "services/Diagnostics.h"
#include "services/Preferences.h"
#include "services/Services.h"
#include "services/SharePresenter.h"

#include <QUuid>

namespace quenzo {

// This and the next three functions read the shared manager at each call, so the results follow
// the times of the last task added or edited.
qint64 currentDefaultStartHour() {
    return tskMgr().defaultStartHour;
}
qint64 currentDefaultStartMin() {
    return tskMgr().defaultStartMin;
}
qint64 currentDefaultEndHour() {
    return tskMgr().defaultEndHour;
}
qint64 currentDefaultEndMin() {
    return tskMgr().defaultEndMin;
}

TaskManager& tskMgr() {
    // A function-local static: made once, safe against a race, never destroyed before exit.
    static TaskManager* const instance = new TaskManager();
    return *instance;
}

TaskManager::TaskManager() = default;

Preferences& TaskManager::defaults() const {
    return Services::preferences();
}

void TaskManager::setIsSearching(bool searching) {
    // Needed beyond saving work: switching on twice would overwrite the full list in `backupTasks`
    // with the hits in `tasks`. In both directions the new full list starts equal to the old one,
    // so `selected` still means the same task.
    if (searching == isSearching_) {
        return;
    }
    isSearching_ = searching;
    if (searching) {
        backupTasks = tasks;
    } else {
        tasks = backupTasks;
    }
}

QString TaskManager::newKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

task TaskManager::makeTask(const QString& key, const QDateTime& date, const QString& name,
                           const QString& desc, const TaskColor& color, const QDateTime& due,
                           qint64 status, qint64 priority, const QString& statusName,
                           const QString& priorityName, bool hidden, qint64 startHour,
                           qint64 startMin, qint64 endHour, qint64 endMin, const QString& client,
                           const QString& teamMember) {
    // Designated initializers must follow the order of the struct's fields, which is why client
    // and teamMember come before color here although they are the last arguments.
    return task{.key = key,
                .date = date,
                .name = name,
                .desc = desc,
                .client = client,
                .teamMember = teamMember,
                .color = color,
                .due = due,
                .status = status,
                .priority = priority,
                .statusName = statusName,
                .priorityName = priorityName,
                .hidden = hidden,
                .startHour = startHour,
                .startMin = startMin,
                .endHour = endHour,
                .endMin = endMin};
}

QString TaskManager::addTask(const QString& key, const QDateTime& date, const QString& name,
                             const QString& desc, const TaskColor& color, const QDateTime& due,
                             qint64 status, qint64 priority, const QString& statusName,
                             const QString& priorityName, bool hidden, qint64 startHour,
                             qint64 startMin, qint64 endHour, qint64 endMin, const QString& client,
                             const QString& teamMember) {
    const QString usedKey = key.isEmpty() ? newKey() : key;
    fullList().append(makeTask(usedKey, date, name, desc, color, due, status, priority, statusName,
                               priorityName, hidden, startHour, startMin, endHour, endMin, client,
                               teamMember));
    defaultStartHour = startHour;
    defaultStartMin = startMin;
    defaultEndHour = endHour;
    defaultEndMin = endMin;
    return usedKey;
}

// Guards each use of `selected` as an index; -1 means no selection. The bound is checked at every
// call because the list can shrink while `selected` stays.
bool TaskManager::validSelection() const {
    return selected >= 0 && selected < fullList().size();
}

// The result is a position in the full list, not a row of the view. The loop runs to the end, so
// among tasks with equal keys the last one wins; an unknown key leaves -1.
qint64 TaskManager::setSelected(const QString& key) {
    selected = -1;
    const QList<task>& list = fullList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].key == key) {
            selected = i;
        }
    }
    return selected;
}

// Returns a copy, so changing it does not change the list. Without a valid selection the caller
// gets a blank task with an empty key, both dates set to now and the current default times.
task TaskManager::getSelectedTask() const {
    if (validSelection()) {
        return fullList()[selected];
    }
    return task{.key = QString(),
                .date = QDateTime::currentDateTime(),
                .name = QString(),
                .desc = QString(),
                .color = TaskColor{},
                .due = QDateTime::currentDateTime(),
                .status = 0,
                .priority = 0,
                .statusName = QString(),
                .priorityName = QString(),
                .hidden = false,
                .startHour = defaultStartHour,
                .startMin = defaultStartMin,
                .endHour = defaultEndHour,
                .endMin = defaultEndMin};
}

// The key and the hidden flag are not touched. The times become the defaults for new tasks even
// when nothing is selected.
void TaskManager::editSelectedTask(const QDateTime& date, const QString& name, const QString& desc,
                                   const TaskColor& color, const QDateTime& due, qint64 status,
                                   qint64 priority, const QString& statusName,
                                   const QString& priorityName, qint64 startHour, qint64 startMin,
                                   qint64 endHour, qint64 endMin, const QString& client,
                                   const QString& teamMember) {
    if (validSelection()) {
        // Writing here detaches the list from the copy that setFilter shared with the view, so the
        // view keeps the old values until it is rebuilt.
        task& t = fullList()[selected];
        t.date = date;
        t.name = name;
        t.desc = desc;
        t.color = color;
        t.due = due;
        t.status = status;
        t.priority = priority;
        t.statusName = statusName;
        t.priorityName = priorityName;
        t.startHour = startHour;
        t.startMin = startMin;
        t.endHour = endHour;
        t.endMin = endMin;
        t.client = client;
        t.teamMember = teamMember;
    }
    defaultStartHour = startHour;
    defaultStartMin = startMin;
    defaultEndHour = endHour;
    defaultEndMin = endMin;
    diag(QStringLiteral("Edit Task"));
}

// `upper` moves the task towards position 0; the first task cannot go up nor the last one down.
// `selected` keeps its number, which now belongs to the neighbour: to follow the moved task,
// select it again by key.
void TaskManager::swapSelected(bool upper) {
    if (!validSelection()) {
        return;
    }
    QList<task>& list = fullList();
    if (upper && selected > 0) {
        list.swapItemsAt(selected, selected - 1);
    } else if (!upper && selected < list.size() - 1) {
        list.swapItemsAt(selected, selected + 1);
    }
}

void TaskManager::closeSelected(QObject*) {
    if (!validSelection()) {
        return;
    }
    task& t = fullList()[selected];
    // The number and its name are stored separately and must change together; the views test only
    // the number.
    t.status = 1;
    t.statusName = QStringLiteral("Closed");
}

void TaskManager::cloneSelected(QObject*) {
    if (!validSelection()) {
        return;
    }
    // A copy, so that the values do not depend on the list while addTask appends to it. The empty
    // key below makes addTask give the clone a key of its own; the clone goes to the end and the
    // original stays selected.
    const task t = fullList()[selected];
    addTask(QString(), t.date, t.name, t.desc, t.color, t.due, t.status, t.priority, t.statusName,
            t.priorityName, t.hidden, t.startHour, t.startMin, t.endHour, t.endMin, t.client,
            t.teamMember);
}

// `selected` is not moved: it then points at the task that followed, or is out of range when the
// last one went. With three tasks and `selected` 2, two remain and validSelection() turns false.
void TaskManager::removeSelected() {
    if (validSelection()) {
        fullList().removeAt(selected);
    }
}

// Both lists go, else ending a search would copy the old tasks back from `backupTasks`.
void TaskManager::removeAll() {
    backupTasks.clear();
    tasks.clear();
}

void TaskManager::hideSelected() {
    if (validSelection()) {
        fullList()[selected].hidden = true;
    }
}

void TaskManager::unhideSelected() {
    if (validSelection()) {
        fullList()[selected].hidden = false;
    }
}

bool TaskManager::getHiddenSelected() const {
    return validSelection() ? fullList()[selected].hidden : false;
}

namespace {

// Appends to `rows` the position of every task of `list` for which `in` holds.
template <typename Test>
void collectRows(const QList<task>& list, std::vector<qsizetype>& rows, Test in) {
    const qsizetype n = list.size();
    const task* data = list.constData();
    // `in` is called exactly once per task, in list order: the rows come out ascending, and a test
    // may count as it goes, as view 9 does.
    for (qsizetype i = 0; i < n; ++i) {
        if (in(data[i])) {
            rows.push_back(i);
        }
    }
}

} // namespace

void TaskManager::setFilter(qint64 itemStatus, std::optional<QDateTime> today) {
    TaskView& view = tasksInView;
    // The view keeps `tasks` as it stands now (a shared copy, no task is copied) and the
    // positions of its rows.
    view.source_ = tasks;
    view.rows_.clear();
    // View 6 takes every task, hidden ones too, and is marked by this flag alone; its row list
    // stays empty.
    view.all_ = itemStatus == 6;
    std::vector<qsizetype>& rows = view.rows_;
    // Views 0 to 2 take visible tasks and 3 to 5 hidden ones, each as all, status 0 and status 1.
    // Views 7, 8 and 9 ignore the hidden flag. A hidden task with status 1 is thus in 3, 5 and 8
    // but not in 2.
    switch (itemStatus) {
    case 0:
        collectRows(tasks, rows, [](const task& t) { return !t.hidden; });
        break;
    case 1:
        collectRows(tasks, rows, [](const task& t) { return !t.hidden && t.status == 0; });
        break;
    case 2:
        collectRows(tasks, rows, [](const task& t) { return !t.hidden && t.status == 1; });
        break;
    case 3:
        collectRows(tasks, rows, [](const task& t) { return t.hidden; });
        break;
    case 4:
        collectRows(tasks, rows, [](const task& t) { return t.hidden && t.status == 0; });
        break;
    case 5:
        collectRows(tasks, rows, [](const task& t) { return t.hidden && t.status == 1; });
        break;
    case 6:
        break;
    case 7:
        collectRows(tasks, rows, [](const task& t) { return t.status == 0; });
        break;
    case 8:
        collectRows(tasks, rows, [](const task& t) { return t.status == 1; });
        break;
    case 9: {
        // "Today" is read once per call, not once per task: a view over many tasks stays fast,
        // and every task is compared with the same day.
        const QDate todayDate = localDay(today ? *today : QDateTime::currentDateTime());
        // Counted for the diagnostic line only; these tasks get no row.
        qsizetype dueBefore = 0;
        qsizetype dueAfter = 0;
        collectRows(tasks, rows, [&](const task& t) {
            const QDate dueDate = localDay(t.due);
            dueBefore += dueDate < todayDate ? 1 : 0;
            dueAfter += dueDate > todayDate ? 1 : 0;
            return dueDate == todayDate;
        });
        diag(QStringLiteral("Due Today: before %1 today %2 after %3")
                 .arg(dueBefore)
                 .arg(rows.size())
                 .arg(dueAfter));
        break;
    }
    // An unknown number gives an empty view, as the rows were cleared above.
    default:
        break;
    }
    diag(QStringLiteral("Tasks In View: %1").arg(view.size()));
}

// A stored choice wins over the system, and only the exact text "Dark" counts as dark: a stored
// "Light" gives false even on a dark system. The system is asked only when nothing is stored.
bool TaskManager::inDarkMode() const {
    const QVariant style = defaults().value(appearanceKey);
    if (style.isValid()) {
        return style.toString() == QStringLiteral("Dark");
    }
    return Services::appearance().systemPrefersDark();
}

WellColors TaskManager::changeColor() const {
    if (inDarkMode()) {
        return {TaskColor::black(), TaskColor::white()};
    }
    return {TaskColor::white(), TaskColor::black()};
}

// The text colour follows the appearance, not the well. A red well (1, 0, 0, 1) becomes (0, 1, 1,
// 1); an empty one stays empty.
WellColors TaskManager::invertColorWheeel(const TaskColor& colorWell) const {
    return {colorWell.inverted(), inDarkMode() ? TaskColor::white() : TaskColor::black()};
}

} // namespace quenzo
