/*
 * Runs the main window: shows the task list, keeps the highlighted row and the manager's selected
 * task in step, and carries out commands on that task. A command such as closeTask selects the
 * highlighted task, changes it through the manager, renews the search hits, reloads the table and
 * saves the file. During a search the manager's list holds copies taken from its backup list,
 * which is why the hits are renewed after a change. Push and pull finish asynchronously and share
 * the flags cloudBusy_ and cloudHeld_, which keep a second transfer from starting.
 */
#include "mainwindow/ViewController.h"

#include "ui_ViewController.h"

#include "mainwindow/GridLineDelegate.h"
#include "mainwindow/IAPManager.h"
#include "mainwindow/TaskSearch.h"
#include "mainwindow/TaskTableModel.h"
#include "model/UIUtil.h"
#include "services/Diagnostics.h"
#include "services/MainQueue.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMap>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace quenzo {

namespace {

// A local static is built on first use, so dialogs can be registered before a window exists, even
// during static initialisation.
QMap<QString, ViewController::DialogOpener>& dialogRegistry() {
    static QMap<QString, ViewController::DialogOpener> registry;
    return registry;
}

// The view in which tasks are moved.
constexpr int globalAllView = 6;

void logProducts(const IAPManager::Result& result) {
    if (const auto* products = std::get_if<QList<StoreProduct>>(&result)) {
        QStringList ids;
        for (const StoreProduct& p : *products) {
            ids << p.productIdentifier;
        }
        diag(QStringLiteral("Products Loaded! ") + ids.join(QLatin1Char(' ')));
    } else {
        // Result has just two alternatives, so once get_if finds no product list, the error can be
        // taken without a further test.
        diag(QStringLiteral("Error loading Products: ") +
             localizedDescription(std::get<IAPManagerError>(result)));
    }
}

// A column that shows any short date of the locale whole: every month and weekday is tried,
// each digit drawn as the widest of the locale's digits.
int shortDateColumnWidth(const QLocale& locale, const QTableView& view) {
    const QFontMetrics metrics = view.fontMetrics();
    // Stays null when the locale writes no digit as a single UTF-16 unit; the dates are then
    // measured with their own digits.
    QChar widestDigit;
    int digitWidth = -1;
    for (int digit = 0; digit < 10; ++digit) {
        const QString text = locale.toString(digit);
        if (text.size() == 1 && metrics.horizontalAdvance(text) > digitWidth) {
            widestDigit = text[0];
            digitWidth = metrics.horizontalAdvance(text);
        }
    }
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        // Two-digit days, one of each weekday.
        for (int day = 22; day <= 28; ++day) {
            QString text = locale.toString(QDate(2026, month, day), QLocale::ShortFormat);
            // If 8 is the widest digit, 22/03/26 is measured as 88/88/88, so the result does not
            // depend on the digits of the sample dates.
            if (!widestDigit.isNull()) {
                for (QChar& c : text) {
                    if (c.isDigit()) {
                        c = widestDigit;
                    }
                }
            }
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
    }
    // The margins the style leaves on either side of a cell's text, and the grid line.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // With a widest text of 70 pixels and a style metric of 2, margin is 3 and the column gets 70
    // + 6 + 1 = 77 pixels.
    return widest + 2 * margin + 1;
}

} // namespace

// Builds the window in a fixed order: form, model and column widths, pause timer, connections, and
// viewDidLoad at the end. Without a path, the task file is the one at TaskFile::defaultPath().
ViewController::ViewController(QWidget* parent, std::optional<QString> taskFilePath)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::ViewController>())
    , taskFile_(taskFilePath ? *taskFilePath : TaskFile::defaultPath()) {
    // Creates the widgets that the pointers below refer to; the form's widget tree owns them, so
    // the pointers are shortcuts and are not deleted here.
    ui->setupUi(this);
    tblView = ui->tblView;
    deleteButton = ui->deleteButton;
    viewSelection = ui->viewSelection;
    hideButton = ui->hideButton;
    upperButton = ui->upperButton;
    downerButton = ui->downerButton;
    editButton = ui->editButton;
    shareButton = ui->shareButton;
    cloneButton = ui->cloneButton;
    closeButton = ui->closeButton;
    statusMessageLabel = ui->statusMessageLabel;
    searchField = ui->searchField;

    model_ = new TaskTableModel(this);
    model_->setObjectName(QStringLiteral("taskTableModel"));
    // Comes before the column widths and the connection to selectionModel(), because setModel
    // gives the header its sections and the view a new selection model.
    tblView->setModel(model_);
    tblView->setItemDelegate(new GridLineDelegate(tblView));
    QHeaderView* header = tblView->horizontalHeader();
    // One width per column, in the order of TaskTableModel::Column. The first and the tenth, for
    // the date and due columns, are replaced below by measured widths.
    const int widths[TaskTableModel::ColumnCount] = {80,  55, 55, 150, 110, 110,
                                                     180, 80, 80, 80,  280};
    for (int column = 0; column < TaskTableModel::ColumnCount; ++column) {
        header->resizeSection(column, widths[column]);
    }
    const int dateWidth = shortDateColumnWidth(model_->locale(), *tblView);
    for (const int column : {TaskTableModel::DateColumn, TaskTableModel::DueColumn}) {
        // The heading can need more room than the dates, for instance in a long translation, so
        // the larger width wins.
        header->resizeSection(column, std::max(dateWidth, header->sectionSizeHint(column)));
    }
    setHideLook(false);

    const std::pair<QAction*, QString> cloudTools[] = {
        {ui->actionPush, QStringLiteral("pushButton")},
        {ui->actionPull, QStringLiteral("pullButton")}};
    for (const auto& [action, name] : cloudTools) {
        // The toolbar makes the buttons for its actions itself, so their names are set on the
        // widget it hands back.
        if (QWidget* tool = ui->mainToolBar->widgetForAction(action)) {
            tool->setObjectName(name);
            tool->setAccessibleName(action->iconText());
        }
    }

    pullPause_ = new QTimer(this);
    pullPause_->setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    pullPause_->setTimerType(Qt::PreciseTimer);
    pullPause_->setInterval(pullPauseMs);
    connect(pullPause_, &QTimer::timeout, this, &ViewController::finishPull);

    // Each of these buttons shares its slot with a menu action, so a change in the slot reaches
    // both ways of giving the command.
    connect(editButton, &QPushButton::clicked, this, &ViewController::editTask);
    connect(ui->actionEditTask, &QAction::triggered, this, &ViewController::editTask);
    // Sharing acts when the button goes down, not when it is released.
    connect(shareButton, &QPushButton::pressed, this, &ViewController::sharingTask);
    connect(ui->actionShareTask, &QAction::triggered, this, &ViewController::sharingTask);
    connect(cloneButton, &QPushButton::clicked, this, &ViewController::cloneTask);
    connect(ui->actionCloneTask, &QAction::triggered, this, &ViewController::cloneTask);
    connect(closeButton, &QPushButton::clicked, this, &ViewController::closeTask);
    connect(ui->actionCloseTask, &QAction::triggered, this, &ViewController::closeTask);
    connect(hideButton, &QPushButton::clicked, this, &ViewController::hideClicked);
    connect(ui->actionHideTask, &QAction::triggered, this, &ViewController::hideClicked);
    connect(upperButton, &QPushButton::clicked, this, &ViewController::upper);
    connect(ui->actionMoveUp, &QAction::triggered, this, &ViewController::upper);
    connect(downerButton, &QPushButton::clicked, this, &ViewController::downer);
    connect(ui->actionMoveDown, &QAction::triggered, this, &ViewController::downer);
    connect(deleteButton, &QPushButton::clicked, this, &ViewController::btnDeleteTask_Click);
    connect(ui->actionDeleteTask, &QAction::triggered, this, &ViewController::btnDeleteTask_Click);
    connect(ui->actionPush, &QAction::triggered, this, &ViewController::UpdateToCloud);
    connect(ui->actionPull, &QAction::triggered, this, &ViewController::UpdateFromCoud);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionSearch, &QAction::triggered, this, [this] {
        searchField->setFocus(Qt::ShortcutFocusReason);
        searchField->selectAll();
    });
    connect(searchField, &QLineEdit::textChanged, this, &ViewController::search);
    connect(tblView, &QTableView::doubleClicked, this, &ViewController::doubleClickTable);
    connect(tblView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ViewController::tableViewSelectionDidChange);
    connect(model_, &TaskTableModel::sortRequested, this,
            &ViewController::tableViewSortDescriptorsDidChange);

    // Comes last because it fills the table, which needs the model, the selection model and the
    // connections made above.
    viewDidLoad();
}

// Defined here, where Ui::ViewController is a complete type, as the unique_ptr needs that to
// delete the form.
ViewController::~ViewController() = default;

void ViewController::viewDidLoad() {
    // The answer may come on any thread, so the logging is posted to the main queue. The lambdas
    // hold a copy of the result and no pointer to the window, and can therefore outlive it.
    IAPManager::shared().getProducts([](const IAPManager::Result& result) {
        Services::mainQueue().post([result] { logProducts(result); });
    });
    uiUtil().prepareSound();

    taskFile_.read(tskMgr());
    // A key made for a record without one lasts only once written: a push, and the next start,
    // must find the same keys.
    if (taskFile_.lastReadMadeKeys()) {
        saveToFile();
    }

    // Set before the signal is connected, so that choosing the initial view does not run
    // ChangeView.
    viewSelection->setCurrentIndex(0);
    connect(viewSelection, &QComboBox::currentIndexChanged, this, &ViewController::ChangeView);

    // Column sort keys: each heading sorts by its column's key, ascending on the first click.
    // The indicator is cleared before sorting is enabled, which would otherwise sort at once.
    QHeaderView* header = tblView->horizontalHeader();
    header->setSortIndicator(-1, Qt::AscendingOrder);
    tblView->setSortingEnabled(true);

    // The list starts in ascending order of date, while the header shows no indicator until a
    // heading is clicked.
    tskMgr().sort(SortDescriptor{TaskTableModel::sortKey(TaskTableModel::DateColumn), true});
    reloadTable();
    disableSelectionButtons();

    // Observers are added at the end, so that a notification finds the file read and the table
    // filled.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(Notification::reload, this, [this] { reloadTableData(); });
    center.addObserver(Notification::update, this, [this] { updateComplete(); });
    center.addObserver(Notification::appearanceChanged, this, [this] { interfaceModeChanged(); });
    diag(QStringLiteral("Dark Mode: ") +
         (tskMgr().inDarkMode() ? QStringLiteral("true") : QStringLiteral("false")));
}

void ViewController::viewWillAppear() {
    // Rows are at least 32 pixels high and grow with the font: a font height of 20 gives max(32,
    // 36) = 36.
    tblView->verticalHeader()->setDefaultSectionSize(
        std::max(32, tblView->fontMetrics().height() + 16));
    // The view's own grid is off because GridLineDelegate draws the vertical lines.
    tblView->setShowGrid(false);
    reloadTable();
    disableSelectionButtons();
    setMinimumSize(1040, 430);
}

void ViewController::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they must not reload the table and switch the buttons off.
    if (!event->spontaneous()) {
        viewWillAppear();
    }
    QMainWindow::showEvent(event);
}

void ViewController::registerDialog(const QString& identifier, DialogOpener open) {
    // An empty opener removes the entry. Registering an identifier again replaces its opener,
    // since the map holds one value per key.
    if (open) {
        dialogRegistry().insert(identifier, std::move(open));
    } else {
        dialogRegistry().remove(identifier);
    }
}

QAction* ViewController::addWindowEntry(const QString& title, std::function<QWidget*()> open) {
    auto* action = new QAction(title, this);
    // Remembers the window made by open across triggers. The guarded pointer turns null when that
    // window is deleted, and the next trigger then makes a new one; a window that was merely
    // hidden is shown again.
    auto window = std::make_shared<QPointer<QWidget>>();
    connect(action, &QAction::triggered, this, [window, open = std::move(open)] {
        if (!*window) {
            *window = open();
        }
        // open may give back null, in which case nothing is shown and the next trigger tries
        // again.
        if (QWidget* w = *window) {
            w->show();
            w->raise();
            w->activateWindow();
        }
    });
    ui->menuWindows->addAction(action);
    ui->mainToolBar->addAction(action);
    if (QWidget* tool = ui->mainToolBar->widgetForAction(action)) {
        tool->setAccessibleName(title);
    }
    return action;
}

// ---- Selection buttons ----

void ViewController::disableSelectionButtons() {
    // The move buttons keep their state here: move itself checks for a selected task and the right
    // view, and answers with a message.
    editButton->setEnabled(false);
    ui->actionEditTask->setEnabled(false);
    deleteButton->setEnabled(false);
    ui->actionDeleteTask->setEnabled(false);
    hideButton->setEnabled(false);
    ui->actionHideTask->setEnabled(false);
    shareButton->setEnabled(false);
    ui->actionShareTask->setEnabled(false);
    closeButton->setEnabled(false);
    ui->actionCloseTask->setEnabled(false);
    cloneButton->setEnabled(false);
    ui->actionCloneTask->setEnabled(false);
}

void ViewController::enableSelectionButtons() {
    editButton->setEnabled(true);
    ui->actionEditTask->setEnabled(true);
    deleteButton->setEnabled(true);
    ui->actionDeleteTask->setEnabled(true);
    hideButton->setEnabled(true);
    ui->actionHideTask->setEnabled(true);
    upperButton->setEnabled(true);
    ui->actionMoveUp->setEnabled(true);
    downerButton->setEnabled(true);
    ui->actionMoveDown->setEnabled(true);
    shareButton->setEnabled(true);
    ui->actionShareTask->setEnabled(true);
    closeButton->setEnabled(true);
    ui->actionCloseTask->setEnabled(true);
    cloneButton->setEnabled(true);
    ui->actionCloneTask->setEnabled(true);
}

void ViewController::setHideLook(bool hidden) {
    const QString image = hidden ? hideIcon : showIcon;
    hideButton->setIcon(QIcon(QStringLiteral(":/images/%1.png").arg(image)));
    // Keeps the image's name on the button, since the icon made from the file does not give it
    // back.
    hideButton->setProperty(imageNameProperty, image);
    hideButton->setToolTip(hidden ? QStringLiteral("UNHIDE") : QStringLiteral("HIDE"));
    hideButton->setAccessibleName(hidden ? tr("Unhide task") : tr("Hide task"));
    ui->actionHideTask->setText(hidden ? tr("Un&hide Task") : tr("&Hide Task"));
}

// ---- Table ----

int ViewController::highlightedRow() const {
    // Callers take -1 as no highlighted task, so it must not be used as a row without a test.
    const QModelIndexList rows = tblView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ViewController::highlightRow(int row) {
    QItemSelectionModel* selection = tblView->selectionModel();
    const QModelIndex index = model_->index(row, 0);
    {
        // Without the blocker, putting the highlight back after a reload would run
        // tableViewSelectionDidChange, which switches the selection buttons on.
        const QSignalBlocker blocker(selection);
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The view repaints from the selection signals, which were blocked.
    tblView->viewport()->update();
}

void ViewController::reloadTable() {
    const int row = highlightedRow();
    // The key is copied before the reload, which replaces the rows and clears the selection. The
    // row number alone would not do: after a sort, the task from row 3 may stand in row 0, where
    // rowOfKey finds it.
    const QString key = row >= 0 ? model_->taskAt(row).key : QString();
    model_->reload(viewSelection->currentIndex());
    const int newRow = row >= 0 ? model_->rowOfKey(key, row) : -1;
    if (newRow >= 0) {
        // The buttons keep their state in this branch, so callers that want them off, such as
        // closeTask, switch them off after the reload.
        highlightRow(newRow);
        tskMgr().setSelected(key);
    } else {
        // As when the user clears the highlight: no command may act on a task not shown.
        tskMgr().selected = -1;
        disableSelectionButtons();
    }
}

void ViewController::selectHighlightedTask() {
    // Commands begin with this, so they act on the row the user sees highlighted even if the
    // manager's selection was changed elsewhere in the meantime.
    const int row = highlightedRow();
    if (row < 0) {
        tskMgr().selected = -1;
        return;
    }
    tskMgr().setSelected(model_->data(model_->index(row, TaskTableModel::KeyColumn)).toString());
}

void ViewController::tableViewSelectionDidChange() {
    const int row = highlightedRow();
    if (row < 0) {
        tskMgr().selected = -1;
        disableSelectionButtons();
        return;
    }
    const QString key = model_->data(model_->index(row, TaskTableModel::KeyColumn)).toString();
    const qint64 index = tskMgr().setSelected(key);
    diag(QStringLiteral("Selected Row: %1 Key: %2 Index: %3").arg(row).arg(key).arg(index));
    // A negative index counts as no task: the buttons go off, so that no command is offered for a
    // row the manager could not select.
    if (index >= 0) {
        // The hide button has to follow the newly selected task, as hideClicked decides by the
        // same hidden state whether to hide or unhide.
        setHideLook(tskMgr().getHiddenSelected());
        enableSelectionButtons();
    } else {
        disableSelectionButtons();
    }
}

void ViewController::tableViewSortDescriptorsDidChange(int column, Qt::SortOrder order) {
    // TaskTableModel::sort has already dropped positions outside the columns, so sortKey finds a
    // key here.
    const SortDescriptor descriptor{TaskTableModel::sortKey(column), order == Qt::AscendingOrder};
    diag(QStringLiteral("Sort: %1 %2")
             .arg(*descriptor.key, descriptor.ascending ? QStringLiteral("ascending")
                                                        : QStringLiteral("descending")));
    // Sorts the manager's list, not the table. The new order shows once reloadTable has taken a
    // new copy, and the highlight follows its task by key.
    tskMgr().sort(descriptor);
    reloadTable();
}

// ---- Notifications ----

void ViewController::reloadTableData() {
    // The hits are renewed before the reload, as the table would otherwise show the copies from
    // before the change.
    reinitForSearching();
    reloadTable();
    disableSelectionButtons();
    saveToFile();
}

void ViewController::updateComplete() {
    statusMessageLabel->setText(tskMgr().lastMessage);
}

bool ViewController::saveToFile() {
    return taskFile_.write(tskMgr());
}

// ---- Search ----

void ViewController::search() {
    TaskManager& manager = tskMgr();
    const QString text = searchField->text();
    if (text.isEmpty()) {
        manager.setIsSearching(false);
    } else {
        // Search mode is entered before the hits are taken, because they are read from backupTasks
        // and then replace tasks.
        manager.setIsSearching(true);
        manager.searchTerm = text;
        // Each change of the text searches the full backup list, not the previous hits, so
        // deleting a letter brings tasks back.
        manager.tasks = searchIndex_.hits(manager.backupTasks, TaskSearch(text));
    }
    reloadTable();
}

void ViewController::reinitForSearching() {
    TaskManager& manager = tskMgr();
    // Does nothing outside a search, so it can follow any change. It uses the term kept by search,
    // not the present text of the field.
    if (manager.isSearching()) {
        manager.tasks = searchIndex_.hits(manager.backupTasks, TaskSearch(manager.searchTerm));
    }
}

// ---- Commands ----

void ViewController::closeTask() {
    selectHighlightedTask();
    if (tskMgr().getSelectedTaskIndex() < 0) {
        return;
    }
    // A task can be closed only from status 0; for any other status the user gets a message, and
    // nothing is changed or saved.
    if (tskMgr().getSelectedTask().status != 0) {
        uiUtil().dialogOK(QStringLiteral("Task already closed"));
        return;
    }
    uiUtil().playSound();
    tskMgr().closeSelected(closeButton);
    // During a search the hits hold copies: the closed task would show its old status.
    reinitForSearching();
    reloadTable();
    disableSelectionButtons();
    saveToFile();
}

void ViewController::cloneTask() {
    selectHighlightedTask();
    if (tskMgr().getSelectedTaskIndex() < 0) {
        return;
    }
    tskMgr().cloneSelected(cloneButton);
    reloadTable();
    disableSelectionButtons();
    saveToFile();
}

void ViewController::hideClicked() {
    selectHighlightedTask();
    if (tskMgr().getSelectedTaskIndex() < 0) {
        return;
    }
    if (tskMgr().getHiddenSelected()) {
        // The button takes the look of the state the task is about to get, here that of a visible
        // task.
        setHideLook(false);
        tskMgr().unhideSelected();
    } else {
        setHideLook(true);
        tskMgr().hideSelected();
    }
    reinitForSearching();
    reloadTable();
    disableSelectionButtons();
    saveToFile();
}

void ViewController::upper() {
    move(true);
}

void ViewController::downer() {
    move(false);
}

void ViewController::move(bool up) {
    selectHighlightedTask();
    TaskManager& manager = tskMgr();
    const qint64 index = manager.getSelectedTaskIndex();
    const bool inMoveView = viewSelection->currentIndex() == globalAllView;
    // Tasks are moved in the Global-All view alone. Without a selected task there, the user is
    // asked to select one; in any other view, to change the view first.
    if (index >= 0 && inMoveView) {
        // Taken before the swap: the key finds the task again afterwards, and the old row tells
        // whether it moved in the table.
        const QString key = manager.getSelectedTask().key;
        const int rowBefore = highlightedRow();
        manager.swapSelected(up);
        // During a search the hits follow the new order of the full list.
        reinitForSearching();
        reloadTable();
        disableSelectionButtons();
        manager.setSelected(key);
        const int row = model_->rowOfKey(key);
        // A move from row 4 to row 3 passes this test. With an unchanged row, or a task the view
        // does not show, the selection buttons stay disabled.
        if (row >= 0 && row != rowBefore) {
            // A new row is highlighted: as a changed selection, this enables the buttons.
            highlightRow(row);
            tableViewSelectionDidChange();
        }
        saveToFile();
    } else if (inMoveView) {
        uiUtil().dialogOK(QStringLiteral("Select a Task."));
    } else {
        uiUtil().dialogOK(up ? QStringLiteral("Change to Global-All View to order Tasks.")
                             : QStringLiteral("Change to the Global-All View to order Tasks."));
    }
}

void ViewController::btnDeleteTask_Click() {
    selectHighlightedTask();
    TaskManager& manager = tskMgr();
    if (manager.getSelectedTaskIndex() < 0) {
        return;
    }
    // A copy, so that the name and key used below do not depend on the list, from which the task
    // is about to be removed.
    const task selectedTask = manager.getSelectedTask();
    if (uiUtil().dialogYesNo(QStringLiteral("The task will be deleted locally as well as from the "
                                            "iCloud if present. Are you sure you want to delete ?"),
                             selectedTask.name)) {
        // The record would come back with the next pull: say so in the status line.
        manager.deleteTaskToCloud(selectedTask.key, [window = QPointer(this)](bool ok) {
            // The answer can come after the window is gone, hence the guarded pointer. A
            // successful deletion leaves the status line as it is.
            if (!ok && window) {
                window->statusMessageLabel->setText(QStringLiteral("-iCloud:Delete Failed-"));
            }
        });
        // The local task is removed at once, without waiting for the cloud's answer, so a failed
        // cloud deletion does not bring it back here.
        manager.removeSelected();
    }
    // Runs after a refusal as well; the table is then reloaded and the file written without a
    // removal.
    reinitForSearching();
    reloadTable();
    disableSelectionButtons();
    saveToFile();
}

void ViewController::sharingTask() {
    selectHighlightedTask();
    if (tskMgr().getSelectedTaskIndex() < 0) {
        return;
    }
    tskMgr().shareSelected(shareButton);
}

void ViewController::ChangeView() {
    disableSelectionButtons();
    reinitForSearching();
    reloadTable();
}

void ViewController::setCloudCommandsEnabled(bool enabled) {
    // This sets the actions and tells listeners, but leaves cloudBusy_ alone: the caller sets that
    // flag first, or setCloudCommandsHeld would later work from an old value.
    ui->actionPush->setEnabled(enabled && !cloudHeld_);
    ui->actionPull->setEnabled(enabled && !cloudHeld_);
    emit cloudBusyChanged(!enabled);
}

void ViewController::setCloudCommandsHeld(bool held) {
    // A hold is independent of a running transfer and emits no signal. Released during a transfer,
    // it leaves both commands disabled until the transfer ends.
    cloudHeld_ = held;
    ui->actionPush->setEnabled(!cloudBusy_ && !held);
    ui->actionPull->setEnabled(!cloudBusy_ && !held);
}

void ViewController::UpdateToCloud() {
    // Tested here as well as through the disabled actions, since the slot can also be called
    // directly.
    if (cloudBusy_ || cloudHeld_) {
        return;
    }
    cloudBusy_ = true;
    setCloudCommandsEnabled(false);
    tskMgr().syncToCloudFromLocal([window = QPointer(this)](bool ok) {
        if (!window) {
            return;
        }
        // The busy state ends before the message opens, so the commands are already right if
        // events are handled while it is shown.
        window->cloudBusy_ = false;
        window->setCloudCommandsEnabled(true);
        uiUtil().dialogOK(ok ? QStringLiteral("Sync to iCloud succesfully!")
                             : QStringLiteral("Error sync to iCloud!"));
    });
}

void ViewController::UpdateFromCoud() {
    if (cloudBusy_ || cloudHeld_) {
        return;
    }
    if (!uiUtil().dialogYesNo(
            QStringLiteral("Do you want to update from the iCloud?"),
            QStringLiteral("Your eventual changes on existing tasks will be overwritten. For "
                           "security reasons, the extra tasks you may have saved locally vs what "
                           "is saved in the Cloud will not be deleted. Please delete these "
                           "manually as needed."))) {
        return;
    }
    // Set after the question, so that declining leaves both commands enabled and no busy state
    // behind.
    cloudBusy_ = true;
    setCloudCommandsEnabled(false);
    // An outcome left from an earlier pull would otherwise let finishPull report before this one
    // has answered.
    pullOutcome_.reset();
    tskMgr().syncToLocalFromCloud([window = QPointer(this)](bool ok) {
        if (!window) {
            return;
        }
        window->pullOutcome_ = ok;
        window->finishPull();
    });
    // The pause runs on a timer: the window keeps painting and handling events meanwhile.
    pullPause_->start();
}

void ViewController::finishPull() {
    // The dialog waits for both the pause and the pull's outcome.
    if (!cloudBusy_ || pullPause_->isActive() || !pullOutcome_) {
        // The end of the pause and the pull's answer both call this method. If the answer is
        // first, the timer is still active; if the timer is first, pullOutcome_ is still empty.
        // The first call returns here and the second goes on.
        return;
    }
    // The outcome is copied and the state reset before the dialog opens, so a further call
    // meanwhile returns early and the message appears once.
    const bool ok = *pullOutcome_;
    pullOutcome_.reset();
    cloudBusy_ = false;
    setCloudCommandsEnabled(true);
    uiUtil().dialogOK(ok ? QStringLiteral("Sync from iCloud succesfully!")
                         : QStringLiteral("Error sync from iCloud!"));
}

void ViewController::interfaceModeChanged() {
    TaskManager& manager = tskMgr();
    // Re-reading replaces the list with the file: an unsaved change must reach the file first.
    // When it cannot, the held colours are turned for the new appearance in memory instead.
    if (taskFile_.lastWriteFailed() && !saveToFile()) {
        const bool dark = manager.inDarkMode();
        // Colours are turned only if they do not fit the present appearance yet, so a repeated
        // notification for the same mode does not invert them back.
        if (taskFile_.heldColorsInverted() != dark) {
            // Both lists are turned, because during a search the hits are separate copies of the
            // tasks in backupTasks.
            for (QList<task>* list : {&manager.tasks, &manager.backupTasks}) {
                for (task& t : *list) {
                    t.color = t.color.inverted();
                }
            }
            taskFile_.setHeldColorsInverted(dark);
        }
        diag(QStringLiteral("Appearance Change: colours turned in memory"));
    } else if (manager.isSearching()) {
        // Search mode is switched off for the read and on again afterwards, so that
        // reinitForSearching takes its hits once the new list is in place.
        manager.setIsSearching(false);
        manager.tasks.clear();
        taskFile_.read(manager);
        manager.setIsSearching(true);
        reinitForSearching();
    } else {
        manager.tasks.clear();
        taskFile_.read(manager);
    }
    disableSelectionButtons();
    reloadTable();
}

void ViewController::editTask() {
    selectHighlightedTask();
    if (tskMgr().getSelectedTaskIndex() < 0) {
        return;
    }
    // The text has to stay equal to ViewControllerEdit::identifier, as openDialog returns without
    // a message when it does not find an identifier.
    openDialog(QStringLiteral("Edit Task"));
}

void ViewController::doubleClickTable(const QModelIndex& index) {
    if (!index.isValid() || index.row() < 0) {
        return;
    }
    selectHighlightedTask();
    openDialog(QStringLiteral("Edit Task"));
}

void ViewController::openDialog(const QString& identifier) {
    const auto found = dialogRegistry().constFind(identifier);
    if (found == dialogRegistry().cend()) {
        return;
    }
    // A copy: the opener may register or remove dialogs while it runs.
    const DialogOpener open = *found;
    open(*this);
}

// ---- Closing ----

bool ViewController::closeOtherWindows() {
    // Guarded: a window that goes on closing may take others with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        windows.append(w);
    }
    for (const QPointer<QWidget>& w : std::as_const(windows)) {
        if (!w || w == this || !w->isVisible()) {
            continue;
        }
        const Qt::WindowType type = w->windowType();
        // Passes over other top-level widgets, such as popups and tooltips, which are no windows
        // for the user to close.
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) {
            continue;
        }
        // close gives false when a window ignores its close event. The loop then stops: windows
        // closed before stay closed, and the remaining ones stay open.
        if (!w->close()) {
            diag(QStringLiteral("Close: cancelled by ") + w->objectName());
            return false;
        }
    }
    return true;
}

void ViewController::closeEvent(QCloseEvent* event) {
    // Each other window saves as it closes; one that refuses keeps the application running.
    if (!closeOtherWindows()) {
        event->ignore();
        return;
    }
    diag(QStringLiteral("Close"));
    event->accept();
    // Ends the event loop explicitly instead of relying on Qt to quit once the last visible window
    // is closed.
    QCoreApplication::quit();
}

} // namespace quenzo
