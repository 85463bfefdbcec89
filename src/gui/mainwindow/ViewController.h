#pragma once

#include "mainwindow/TaskSearch.h"
#include "model/TaskManager.h"
#include "taskfile/TaskFile.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace Ui {
class ViewController;
}

namespace quenzo {

class TaskTableModel;

// The main window: the task table with its views and search, the commands on the highlighted
// task, push and pull, and the entries that open the other windows. It loads the task file when
// it is made and rewrites it after every change it makes and after every "reload".
class ViewController : public QMainWindow {
    Q_OBJECT
public:
    // The look of the hide button: the name of the image it shows, as a property.
    static inline const char* const imageNameProperty = "imageName";
    static inline const QString showIcon = QStringLiteral("AppShowIcon");
    static inline const QString hideIcon = QStringLiteral("AppHideIcon");

    // The pause between a pull and its dialog, in milliseconds.
    static constexpr int pullPauseMs = 1000;

    // Loads the task file at `taskFilePath`, the user's own by default.
    explicit ViewController(QWidget* parent = nullptr,
                            std::optional<QString> taskFilePath = std::nullopt);
    ~ViewController() override;

    // Windows opened by an identifier; "Edit Task" is opened by a double click and the edit
    // command. Registering an empty function removes the entry.
    using DialogOpener = std::function<void(ViewController&)>;
    static void registerDialog(const QString& identifier, DialogOpener open);

    // Adds an entry to the Windows menu and the tool bar that opens a window made by `open`, or
    // raises the one it opened before while that is still there.
    QAction* addWindowEntry(const QString& title, std::function<QWidget*()> open);

    TaskFile& taskFile() { return taskFile_; }

    // Whether a push or pull is running, from its start until its dialog.
    bool cloudBusy() const { return cloudBusy_; }
    // Keeps push and pull off while held, whatever runs; released they are as the cloud
    // allows again. A destroy run holds them until its outcome is in.
    void setCloudCommandsHeld(bool held);

    // Controls of the layout.
    QTableView* tblView = nullptr;
    QPushButton* deleteButton = nullptr;
    QComboBox* viewSelection = nullptr;
    QPushButton* hideButton = nullptr;
    QPushButton* upperButton = nullptr;
    QPushButton* downerButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* shareButton = nullptr;
    QPushButton* cloneButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* statusMessageLabel = nullptr;
    QLineEdit* searchField = nullptr;

public slots:
    void sharingTask();
    void cloneTask();
    void closeTask();
    void ChangeView();
    void interfaceModeChanged();
    void UpdateToCloud();
    void UpdateFromCoud();
    void upper();
    void downer();
    void doubleClickTable(const QModelIndex& index);
    void editTask();
    void disableSelectionButtons();
    void enableSelectionButtons();
    bool saveToFile();
    void reloadTableData();
    void updateComplete();
    void btnDeleteTask_Click();
    void search();
    // While a search is active, makes tskMgr's `tasks` the hits of its term among `backupTasks`.
    void reinitForSearching();
    void hideClicked();
    void tableViewSelectionDidChange();

signals:
    void cloudBusyChanged(bool busy);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void viewDidLoad();
    void viewWillAppear();
    void tableViewSortDescriptorsDidChange(int column, Qt::SortOrder order);

    // tblView.reloadData(): rebuilds the rows for the selected view and highlights the task that
    // was highlighted again, by key, without running the selection handler; a task that has
    // left the rows leaves no highlight and no selection.
    void reloadTable();
    int highlightedRow() const;
    // Makes the highlighted row's task tskMgr's selection (none when nothing is highlighted).
    void selectHighlightedTask();
    void highlightRow(int row);
    void setHideLook(bool hidden);
    void move(bool up);
    void openDialog(const QString& identifier);
    void setCloudCommandsEnabled(bool enabled);
    void finishPull();
    // Closes every other open window; false when one refused.
    bool closeOtherWindows();

    std::unique_ptr<Ui::ViewController> ui;
    TaskTableModel* model_ = nullptr;
    TaskFile taskFile_;
    TaskSearchIndex searchIndex_;
    QTimer* pullPause_ = nullptr;
    std::optional<bool> pullOutcome_;
    bool cloudBusy_ = false;
    bool cloudHeld_ = false;
};

} // namespace quenzo
