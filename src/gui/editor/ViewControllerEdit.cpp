/*
 * Shows the selected task in a form and writes the changes back through the task manager, on
 * saving or before sharing. The task is remembered by key, and selectOwnTask() selects it again
 * before a reset, a save or a share, because those work on the manager's shared selection, which
 * can move while the dialog is open. Refused dates and colours return to the last accepted values,
 * and untouched status and priority lists keep their stored index and name. Both commands settle
 * pending date checks before they read the form.
 */
#include "editor/ViewControllerEdit.h"

#include "ui_ViewControllerEdit.h"

#include "common/DatePickers.h"
#include "editor/EditorControls.h"
#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "services/Diagnostics.h"
#include "services/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace quenzo {

namespace {
constexpr int windowWidth = 565;
constexpr int windowHeight = 613;

// An index counts when it lies inside the full list: with 3 tasks, 0 to 2 are valid, while -1 and
// 3 are not.
bool selectionIsValid() {
    const TaskManager& manager = tskMgr();
    return manager.selected >= 0 && manager.selected < manager.fullList().size();
}
} // namespace

ViewControllerEdit::ViewControllerEdit(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ViewControllerEdit>()) {
    ui->setupUi(this);
    // Keeps a label from reading markup in its text, so the key appears literally.
    ui->keyLabel->setTextFormat(Qt::PlainText);

    const task t = tskMgr().getSelectedTask();
    // Without a valid selection taskKey stays empty, and selectOwnTask() later clears the
    // selection instead of picking some task.
    if (selectionIsValid()) {
        taskKey = t.key;
    }
    // The task's own values are the first ones a refused colour or date returns to.
    colorWell = t.color;
    previousDate = t.date;
    previousDueDate = t.due;

    for (QComboBox* box : {ui->inTaskStatus, ui->inTaskPriority, ui->client, ui->teamMember}) {
        EditorControls::takeTextAsTyped(box);
    }

    // A store that cannot be opened has reported itself in the diagnostics; the lists are
    // then empty and typed names still count.
    persistentContainer = std::make_unique<SqliteObjectContainer>(QStringLiteral("Model"));
    persistentContainer->loadPersistentStores();
    const ObjectContext& managedObjectContext = persistentContainer->viewContext();
    EditorControls::listDirectory(ui->client, managedObjectContext, DirectoryEntity::Clients);
    EditorControls::listDirectory(ui->teamMember, managedObjectContext,
                                  DirectoryEntity::TeamMembers);

    for (QDateTimeEdit* picker : {ui->dtTaskDate, ui->dtTaskDueDate}) {
        // Widened before the task's dates are set below, since the default minimum of 14 September
        // 1752 would clamp an older date.
        picker->setMinimumDate(QDate(100, 1, 1));
        EditorControls::useShortDateFormat(picker);
    }

    EditorControls::setDateQuietly(ui->dtTaskDate, t.date);
    {
        const QSignalBlocker nameBlocker(ui->txtTaskName);
        const QSignalBlocker descBlocker(ui->txtTaskDescription);
        ui->txtTaskName->setText(t.name);
        ui->txtTaskDescription->setPlainText(t.desc);
    }
    ui->color->setColor(t.color);
    EditorControls::setDateQuietly(ui->dtTaskDueDate, t.due);
    // Kept for readList(), which needs the stored pair to tell an untouched list from an edited
    // one.
    storedStatus = {t.status, t.statusName};
    storedPriority = {t.priority, t.priorityName};
    showList(ui->inTaskStatus, storedStatus);
    showList(ui->inTaskPriority, storedPriority);
    ui->keyLabel->setText(t.key);
    EditorControls::setTimeQuietly(ui->startTime, t.startHour, t.startMin);
    EditorControls::setTimeQuietly(ui->endTime, t.endHour, t.endMin);
    // The task holds a name, not an index, so a client missing from the directory list is still
    // shown.
    EditorControls::showText(ui->client, t.client);
    EditorControls::showText(ui->teamMember, t.teamMember);
    descriptionColor = tskMgr().inDarkMode() ? TaskColor::white() : TaskColor::black();
    diag(QStringLiteral("Edit Task: key %1").arg(t.key));

    // Connected after the task's values are in place, so filling the form does not run these
    // handlers.
    connect(ui->color, &ColorWell::colorPicked, this, [this] { SelectColorWell(); });
    dateChecks.attach(
        this, ui->dtTaskDate, ui->dtTaskDueDate, [this] { SelectDate(); },
        [this] { SelectDueDate(); });
    connect(ui->btnReset, &QPushButton::clicked, this, &ViewControllerEdit::ResetToOriginal);
    connect(ui->copyKey, &QPushButton::clicked, this, &ViewControllerEdit::CopyKeyLabel);
    connect(ui->btnEditTask, &QPushButton::clicked, this, &ViewControllerEdit::btnEditTask_Click);
    connect(ui->btnShareTask, &QPushButton::clicked, this, &ViewControllerEdit::shareTask);
}

ViewControllerEdit::~ViewControllerEdit() = default;

void ViewControllerEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events sent by the window system, such as restoring a minimized window, must not undo
    // the user's resizing.
    if (event->spontaneous()) {
        return;
    }
    setMinimumSize(windowWidth, windowHeight);
    resize(windowWidth, windowHeight);
    // Worked out again here because appearance changes are observed from the first showing on, and
    // one may have come since construction.
    descriptionColor = tskMgr().inDarkMode() ? TaskColor::white() : TaskColor::black();
    EditorControls::setDescriptionColor(ui->txtTaskDescription, descriptionColor);
    // Registers once however often the dialog is shown. A second observer would run
    // interfaceModeChanged() twice for one change and invert colorWell back again.
    if (!observing) {
        observing = true;
        NotificationCenter::defaultCenter().addObserver(Notification::appearanceChanged, this,
                                                        [this] { interfaceModeChanged(); });
    }
}

void ViewControllerEdit::showList(QComboBox* box, const ListValue& value) {
    // The stored name is shown even when it is no item of the list.
    EditorControls::showIndexAndText(box, value.index, value.name);
}

// Turns a list into the index and name to save. A stored pair of 7 and "Waiting" whose name is no
// item shows as plain text; left alone, it is saved as 7 and "Waiting", not as -1. Changed text
// gets the index of the exactly matching item, or -1 if there is none.
ViewControllerEdit::ListValue ViewControllerEdit::readList(const QComboBox* box,
                                                           const ListValue& stored) const {
    // A list the user left as it was keeps the stored index and name.
    if (box->currentText() == stored.name) {
        return stored;
    }
    return {EditorControls::shownIndex(box), box->currentText()};
}

// Points the manager's selection at this dialog's task, by key because positions can shift as the
// list changes. With no key the selection becomes -1, which selectionIsValid() counts as none.
void ViewControllerEdit::selectOwnTask() {
    if (taskKey) {
        tskMgr().setSelected(*taskKey);
    } else {
        tskMgr().selected = -1;
    }
}

void ViewControllerEdit::SelectDate() {
    const QDateTime start = ui->dtTaskDate->dateTime();
    const QDateTime due = ui->dtTaskDueDate->dateTime();
    diag(QStringLiteral("Edit Task dates: start %1 due %2")
             .arg(start.toString(Qt::ISODateWithMs), due.toString(Qt::ISODateWithMs)));
    // The whole point in time is compared, including the time of day that the date-only display
    // leaves out; equal values pass.
    if (start > due) {
        dateChecks.refused();
        uiUtil().dialogOK(QStringLiteral("Select a Start Date prior to Due Date"));
        // Set with signals blocked, so going back to the old date does not schedule a new check.
        EditorControls::setDateQuietly(ui->dtTaskDate, previousDate);
    }
    // After a refusal the picker holds the restored date, so previousDate keeps its accepted
    // value.
    previousDate = ui->dtTaskDate->dateTime();
}

void ViewControllerEdit::SelectDueDate() {
    const QDateTime start = ui->dtTaskDate->dateTime();
    const QDateTime due = ui->dtTaskDueDate->dateTime();
    diag(QStringLiteral("Edit Task dates: due %1 start %2")
             .arg(due.toString(Qt::ISODateWithMs), start.toString(Qt::ISODateWithMs)));
    if (due < start) {
        // Lets commitTypedDates() return false, so neither saving nor sharing goes on with a
        // refused date.
        dateChecks.refused();
        uiUtil().dialogOK(QStringLiteral("Select a Due Date after Start Date"));
        EditorControls::setDateQuietly(ui->dtTaskDueDate, previousDueDate);
    }
    previousDueDate = ui->dtTaskDueDate->dateTime();
}

void ViewControllerEdit::SelectColorWell() {
    const TaskColor picked = ui->color->color();
    // A task colour equal to the description's text colour would hide the text.
    if (picked == descriptionColor) {
        // A refused pick leaves colorWell and the text colour untouched; the well just shows the
        // accepted colour again.
        ui->color->setColor(colorWell);
        return;
    }
    colorWell = picked;
    descriptionColor = tskMgr().inDarkMode() ? TaskColor::white() : TaskColor::black();
    EditorControls::setDescriptionColor(ui->txtTaskDescription, descriptionColor);
}

void ViewControllerEdit::interfaceModeChanged() {
    // Converts the colour now in the well, so a pick that is not yet saved carries over to the new
    // appearance.
    const WellColors colors = tskMgr().invertColorWheeel(ui->color->color());
    ui->color->setColor(colors.well);
    descriptionColor = colors.descriptionText;
    EditorControls::setDescriptionColor(ui->txtTaskDescription, descriptionColor);
    // The last accepted colour flips with the well, so a refused pick never brings back a
    // colour of the other appearance.
    colorWell = colorWell.inverted();
}

// Reloads from the task manager rather than from values kept at opening, so after a share it
// returns to what that share saved. The client, the team member and the two times of day stay as
// entered.
void ViewControllerEdit::ResetToOriginal() {
    selectOwnTask();
    const task t = tskMgr().getSelectedTask();
    EditorControls::setDateQuietly(ui->dtTaskDate, t.date);
    {
        const QSignalBlocker nameBlocker(ui->txtTaskName);
        const QSignalBlocker descBlocker(ui->txtTaskDescription);
        ui->txtTaskName->setText(t.name);
        ui->txtTaskDescription->setPlainText(t.desc);
    }
    ui->color->setColor(t.color);
    EditorControls::setDateQuietly(ui->dtTaskDueDate, t.due);
    // A check queued by an earlier edit would otherwise run against dates the user has just
    // discarded.
    dateChecks.clear();
    // Refreshed along with the lists, since readList() compares the shown text with these.
    storedStatus = {t.status, t.statusName};
    storedPriority = {t.priority, t.priorityName};
    showList(ui->inTaskStatus, storedStatus);
    showList(ui->inTaskPriority, storedPriority);
}

void ViewControllerEdit::CopyKeyLabel() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(ui->keyLabel->text());
    // The clipboard takes ownership of the data, so it must not be deleted here.
    clipboard->setMimeData(data);
}

// Reads the form, selects the dialog's task and writes the values to it. Callers run
// commitTypedDates() first, so that typed dates are taken in and checked.
void ViewControllerEdit::saveSelectedTask() {
    const QDateTime date = ui->dtTaskDate->dateTime();
    const QString name = ui->txtTaskName->text();
    const QString desc = ui->txtTaskDescription->toPlainText();
    const TaskColor color = ui->color->color();
    const QDateTime due = ui->dtTaskDueDate->dateTime();
    const ListValue status = readList(ui->inTaskStatus, storedStatus);
    const ListValue priority = readList(ui->inTaskPriority, storedPriority);
    const int startHour = DatePickers::getHourFromDatePicker(ui->startTime);
    const int startMin = DatePickers::getMinuteFromDatePicker(ui->startTime);
    const int endHour = DatePickers::getHourFromDatePicker(ui->endTime);
    const int endMin = DatePickers::getMinuteFromDatePicker(ui->endTime);
    const QString clientName = ui->client->currentText();
    const QString teamMemberName = ui->teamMember->currentText();

    // editSelectedTask() takes no key and edits whatever is selected, so the selection is set
    // right before it.
    selectOwnTask();
    diag(QStringLiteral("Edit Task save: index %1 status %2 priority %3")
             .arg(tskMgr().selected)
             .arg(status.index)
             .arg(priority.index));
    tskMgr().editSelectedTask(date, name, desc, color, due, status.index, priority.index,
                              status.name, priority.name, startHour, startMin, endHour, endMin,
                              clientName, teamMemberName);
    // Sharing leaves the dialog open, so the saved pairs become the new reference for a later
    // save.
    storedStatus = status;
    storedPriority = priority;
}

void ViewControllerEdit::btnEditTask_Click() {
    if (!dateChecks.commitTypedDates()) {
        return;
    }
    saveSelectedTask();
    accept();
    // Comes after the save, so observers that read the task again get the edited values.
    NotificationCenter::defaultCenter().post(Notification::reload);
}

void ViewControllerEdit::shareTask() {
    if (!dateChecks.commitTypedDates()) {
        return;
    }
    // Saves first, so what is shared matches the form even if the user never pressed the edit
    // button.
    saveSelectedTask();
    NotificationCenter::defaultCenter().post(Notification::reload);
    // The reload may have moved the selection; share the task this dialog edits.
    selectOwnTask();
    tskMgr().shareSelected(ui->btnShareTask);
}

} // namespace quenzo
