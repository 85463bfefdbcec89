/*
 * Fills a blank task form with defaults, guards the dates and colour while the user edits, and
 * hands the result to the task manager. Date changes pass through dateChecks, which calls
 * SelectDate() and SelectDueDate() after the picker has finished its own event; a refused date or
 * colour goes back to the last accepted one. The add button first settles pending dates, then
 * reads the form, adds the task, posts the reload and closes the dialog.
 */
#include "editor/ViewControllerAdd.h"

#include "ui_ViewControllerAdd.h"

#include "common/DatePickers.h"
#include "editor/EditorControls.h"
#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "services/Diagnostics.h"
#include "services/NotificationCenter.h"

#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace quenzo {

namespace {
constexpr int windowWidth = 565;
constexpr int windowMinimumHeight = 452;
constexpr int openingHeight = 613;
} // namespace

ViewControllerAdd::ViewControllerAdd(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ViewControllerAdd>()) {
    ui->setupUi(this);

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

    // Both pickers get the same instant, so the form opens with a start that is not later than its
    // due date.
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateTimeEdit* picker : {ui->dtTaskDate, ui->dtTaskDueDate}) {
        // QDateTimeEdit starts at 14 September 1752 by default and ignores minimums before the
        // year 100, so this is the widest range it accepts.
        picker->setMinimumDate(QDate(100, 1, 1));
        EditorControls::useShortDateFormat(picker);
        EditorControls::setDateQuietly(picker, now);
    }
    EditorControls::showIndexAndText(ui->inTaskStatus, 0, ui->inTaskStatus->itemText(0));
    EditorControls::showIndexAndText(ui->inTaskPriority, 0, ui->inTaskPriority->itemText(0));
    {
        const QSignalBlocker blocker(ui->txtTaskDescription);
        ui->txtTaskDescription->clear();
    }

    NotificationCenter::defaultCenter().addObserver(Notification::appearanceChanged, this,
                                                    [this] { interfaceModeChanged(); });

    const WellColors colors = tskMgr().changeColor();
    applyWellColors(colors.well, colors.descriptionText);

    EditorControls::setTimeQuietly(ui->startTime, tskMgr().defaultStartHour,
                                   tskMgr().defaultStartMin);
    EditorControls::setTimeQuietly(ui->endTime, tskMgr().defaultEndHour, tskMgr().defaultEndMin);

    // Connected after the defaults are in place, so filling the form does not run these handlers.
    connect(ui->color, &ColorWell::colorPicked, this, [this] { selectColorWell(); });
    dateChecks.attach(
        this, ui->dtTaskDate, ui->dtTaskDueDate, [this] { SelectDate(); },
        [this] { SelectDueDate(); });
    connect(ui->btnReset, &QPushButton::clicked, this, &ViewControllerAdd::ResetToOriginal);
    connect(ui->btnAddTask, &QPushButton::clicked, this, &ViewControllerAdd::btnAddTask_Click);
}

ViewControllerAdd::~ViewControllerAdd() = default;

void ViewControllerAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. Skipping them keeps the user's window size and the last accepted colour.
    if (event->spontaneous()) {
        return;
    }
    setMinimumSize(windowWidth, windowMinimumHeight);
    // Until a pick is accepted or the appearance changes, a refused pick falls back to this: black
    // in dark mode, white otherwise, the opposite of the text colour selectColorWell() uses.
    colorWell = tskMgr().inDarkMode() ? TaskColor::black() : TaskColor::white();
    diag(QStringLiteral("Add Task times: %1:%2 to %3:%4")
             .arg(DatePickers::getHourFromDatePicker(ui->startTime))
             .arg(DatePickers::getMinuteFromDatePicker(ui->startTime))
             .arg(DatePickers::getHourFromDatePicker(ui->endTime))
             .arg(DatePickers::getMinuteFromDatePicker(ui->endTime)));
    resize(windowWidth, openingHeight);
}

// Sets the well and the description's text colour together and remembers the latter, because
// selectColorWell() compares new picks with descriptionColor.
void ViewControllerAdd::applyWellColors(const TaskColor& well, const TaskColor& descriptionText) {
    ui->color->setColor(well);
    descriptionColor = descriptionText;
    EditorControls::setDescriptionColor(ui->txtTaskDescription, descriptionText);
}

void ViewControllerAdd::selectColorWell() {
    const TaskColor picked = ui->color->color();
    // A task colour equal to the description's text colour would hide the text.
    if (picked == descriptionColor) {
        ui->color->setColor(colorWell);
        return;
    }
    colorWell = picked;
    // The text colour depends on the appearance, not on the pick: in dark mode it is white
    // whatever colour was chosen.
    const TaskColor text = tskMgr().inDarkMode() ? TaskColor::white() : TaskColor::black();
    applyWellColors(picked, text);
}

void ViewControllerAdd::SelectDate() {
    // The arguments are (start, due) and -1 is the refused result. SelectDueDate() passes them the
    // other way round and refuses 1, so the order and the constant must change together.
    if (uiUtil().compareDate(ui->dtTaskDate->dateTime(), ui->dtTaskDueDate->dateTime()) == -1) {
        // Makes the current run() return false, which stops btnAddTask_Click() from adding the
        // task.
        dateChecks.refused();
        uiUtil().dialogOK(QStringLiteral("Select a Start Date prior to Due Date"));
        // Restored with signals blocked; otherwise the rollback would itself schedule another
        // check.
        EditorControls::setDateQuietly(ui->dtTaskDate, previousDate);
    }
    // Runs after a refusal too, when the picker already shows the old date again. With 10 May
    // accepted and 15 May refused, this stores 10 May once more.
    previousDate = ui->dtTaskDate->dateTime();
}

void ViewControllerAdd::SelectDueDate() {
    diag(QStringLiteral("Add Task dates: start %1 due %2")
             .arg(ui->dtTaskDate->dateTime().toString(Qt::ISODate),
                  ui->dtTaskDueDate->dateTime().toString(Qt::ISODate)));
    if (uiUtil().compareDate(ui->dtTaskDueDate->dateTime(), ui->dtTaskDate->dateTime()) == 1) {
        dateChecks.refused();
        uiUtil().dialogOK(QStringLiteral("Select a Due Date after Start Date"));
        EditorControls::setDateQuietly(ui->dtTaskDueDate, previousDueDate);
    }
    // Reads the picker rather than the value tested above, so a refused date is not remembered as
    // accepted.
    previousDueDate = ui->dtTaskDueDate->dateTime();
}

// Puts the dates, name, status, priority, description and colours back to their defaults. The
// client, the team member and the two times of day stay as entered.
void ViewControllerAdd::ResetToOriginal() {
    // One reading of "now" for both dates, so they cannot straddle midnight.
    const QDateTime now = QDateTime::currentDateTime();
    EditorControls::setDateQuietly(ui->dtTaskDueDate, now);
    EditorControls::setDateQuietly(ui->dtTaskDate, now);
    // Drops a check still queued from an edit made just before the reset; the two dates are now
    // equal.
    dateChecks.clear();
    {
        const QSignalBlocker blocker(ui->txtTaskName);
        ui->txtTaskName->clear();
    }
    EditorControls::showIndexAndText(ui->inTaskStatus, 0, ui->inTaskStatus->itemText(0));
    EditorControls::showIndexAndText(ui->inTaskPriority, 0, ui->inTaskPriority->itemText(0));
    {
        const QSignalBlocker blocker(ui->txtTaskDescription);
        ui->txtTaskDescription->clear();
    }
    const WellColors colors = tskMgr().changeColor();
    applyWellColors(colors.well, colors.descriptionText);
}

void ViewControllerAdd::interfaceModeChanged() {
    // The well takes the colour changeColor() gives for the task manager's current state, in place
    // of the one it showed.
    const WellColors colors = tskMgr().changeColor();
    applyWellColors(colors.well, colors.descriptionText);
    // The last accepted colour follows the well, so a refused pick never brings back a colour
    // of the other appearance.
    colorWell = colors.well;
}

void ViewControllerAdd::btnAddTask_Click() {
    // A refused date leaves the dialog open with nothing added, so the user can correct it.
    if (!dateChecks.commitTypedDates()) {
        return;
    }

    // Read after commitTypedDates(), which may have changed the pickers by taking in typed text.
    const QDateTime date = ui->dtTaskDate->dateTime();
    const QString name = ui->txtTaskName->text();
    const QString desc = ui->txtTaskDescription->toPlainText();
    const TaskColor color = ui->color->color();
    const QDateTime due = ui->dtTaskDueDate->dateTime();
    // Text that matches no item exactly gives -1, and the name read below still carries it: "low"
    // typed against an item "Low" is stored as -1 with the name "low".
    const int status = EditorControls::shownIndex(ui->inTaskStatus);
    const int priority = EditorControls::shownIndex(ui->inTaskPriority);
    const QString statusName = ui->inTaskStatus->currentText();
    const QString priorityName = ui->inTaskPriority->currentText();
    const int startHour = DatePickers::getHourFromDatePicker(ui->startTime);
    const int startMin = DatePickers::getMinuteFromDatePicker(ui->startTime);
    const int endHour = DatePickers::getHourFromDatePicker(ui->endTime);
    const int endMin = DatePickers::getMinuteFromDatePicker(ui->endTime);
    const QString clientName = ui->client->currentText();
    const QString teamMemberName = ui->teamMember->currentText();

    tskMgr().addTask(QString(), date, name, desc, color, due, status, priority, statusName,
                     priorityName, false, startHour, startMin, endHour, endMin, clientName,
                     teamMemberName);
    diag(QStringLiteral("Add Task: status %1 priority %2").arg(status).arg(priority));

    {
        const QSignalBlocker nameBlocker(ui->txtTaskName);
        const QSignalBlocker descBlocker(ui->txtTaskDescription);
        ui->txtTaskName->clear();
        ui->txtTaskDescription->clear();
    }
    // Posted after addTask(), so an observer that reads the tasks again finds the new one.
    NotificationCenter::defaultCenter().post(Notification::reload);
    accept();
}

} // namespace quenzo
