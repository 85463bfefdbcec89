/*
 * Drives the add and edit dialogs through a real main window and checks the outcome both in the
 * table and in the task file on disk. A test first calls start(), which builds the window and
 * installs the editors, then triggers the window's own commands and types into widgets found by
 * object name. The edit dialog is run by a callback the test supplies, because a blocking modal
 * loop would leave no chance to type into it. That callback, the registered edit dialog and the
 * notification observers outlive a single window, so the fixture clears them after each test.
 */
#include "EditorTestSupport.h"

#include "TestHome.h"
#include "editor/EditorWindows.h"
#include "editor/ViewControllerAdd.h"
#include "editor/ViewControllerEdit.h"
#include "mainwindow/TaskTableModel.h"
#include "mainwindow/ViewController.h"
#include "model/TaskManager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;
using namespace quenzo::test;

namespace {

QString taskFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/quvixlist.txt");
}

// Reads the file afresh on each call. The placeholder text keeps a file that cannot be opened
// apart from an empty one, and it shows up in the failure message of the checks that print the
// bytes.
QByteArray taskFileBytes() {
    QFile file(taskFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The main window with the editor dialogs installed, as the application starts it.
class MainWindowEditors : public ::testing::Test {
protected:
    // The documents folder may not exist yet in the test's home, so it is created from the task
    // file's path without the file name.
    void SetUp() override {
        dialogs.allowUnscripted = true;
        QDir().mkpath(QFileInfo(taskFilePath()).absolutePath());
        NotificationCenter::defaultCenter().removeAllObservers();
    }
    // The modal runner of the edit test captures that test's locals by reference, so it must not
    // survive into the next test. The window goes before the observers are cleared, so nothing it
    // does on the way out can leave one behind.
    void TearDown() override {
        EditorWindows::setModalRunner({});
        ViewController::registerDialog(ViewControllerEdit::identifier, {});
        window.reset();
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    // The editors are installed before the window is shown and used. A failed ASSERT here returns
    // from start() alone, not from the calling test.
    void start() {
        window = std::make_unique<ViewController>();
        EditorWindows::install(*window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Reads through the view's own model, so a position in the list is also a row that can be
    // passed back to that model, as the edit test does.
    QStringList tableNames() const {
        QStringList names;
        QAbstractItemModel* model = window->tblView->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, TaskTableModel::NameColumn).data().toString();
        }
        return names;
    }
    // Opens the add dialog through the main window's command.
    ViewControllerAdd* openAddDialog() {
        auto* command = window->findChild<QAction*>(QStringLiteral("actionAddTask"));
        EXPECT_NE(command, nullptr);
        command->trigger();
        // findChild returns a matching child, not the newest one. An earlier add dialog must
        // therefore be really deleted before this runs again, or the caller could get the old one.
        auto* dialog = window->findChild<ViewControllerAdd*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            // Keyboard focus belongs to the active window, so the caller gets the dialog only
            // after it has had the chance to become active.
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    }

    ScriptedDialogPresenter dialogs;
    std::unique_ptr<ViewController> window;
};

TEST_F(MainWindowEditors, ANewTaskReachesTheTableAndTheTaskFileAndSetsTheNextDialogsTimes) {
    start();
    // A QPointer turns null when the dialog is deleted, which the check further down relies on.
    QPointer<ViewControllerAdd> first = openAddDialog();
    ASSERT_TRUE(first);
    QTest::keyClicks(first->findChild<QLineEdit*>(QStringLiteral("txtTaskName")),
                     QStringLiteral("Call the plumber"));
    typeDate(first->findChild<QDateTimeEdit*>(QStringLiteral("startTime")), at(2030, 1, 1, 7, 30));
    typeDate(first->findChild<QDateTimeEdit*>(QStringLiteral("endTime")), at(2030, 1, 1, 15, 45));
    QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("btnAddTask")), Qt::LeftButton);
    // Deferred deletions wait for an event loop that this test does not return to, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(tableNames().contains(QStringLiteral("Call the plumber")));
    EXPECT_TRUE(taskFileBytes().contains("Call the plumber|"));
    // Hours and minutes are separate fields without leading zeros: 7:30 to 15:45 gives
    // |7|30|15|45|.
    EXPECT_TRUE(taskFileBytes().contains("|7|30|15|45|")) << taskFileBytes().toStdString();
    EXPECT_TRUE(first.isNull()) << "a closed add dialog goes";

    // The times typed into the first dialog carry over to the second, while the name starts empty.
    ViewControllerAdd* second = openAddDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findChild<QDateTimeEdit*>(QStringLiteral("startTime"))->time(), QTime(7, 30));
    EXPECT_EQ(second->findChild<QDateTimeEdit*>(QStringLiteral("endTime"))->time(), QTime(15, 45));
    EXPECT_TRUE(second->findChild<QLineEdit*>(QStringLiteral("txtTaskName"))->text().isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(MainWindowEditors, TheEditButtonOpensTheEditDialogModallyOnTheHighlightedTask) {
    start();
    // Two tasks are added, so that the edit can be seen to hit the highlighted one and leave the
    // other alone.
    for (const char* name : {"Water plants", "Order toner"}) {
        ViewControllerAdd* add = openAddDialog();
        ASSERT_NE(add, nullptr);
        QTest::keyClicks(add->findChild<QLineEdit*>(QStringLiteral("txtTaskName")),
                         QString::fromLatin1(name));
        QTest::mouseClick(add->findChild<QPushButton*>(QStringLiteral("btnAddTask")),
                          Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // indexOf gives -1 for a missing name, which the next check stops on.
    const int row = static_cast<int>(tableNames().indexOf(QStringLiteral("Order toner")));
    ASSERT_GE(row, 0);

    QString shownName;
    bool modal = false;
    // Plays the user inside the edit dialog and returns its result as a modal loop would. It runs
    // within the button click below, so shownName and modal are set once that click returns.
    EditorWindows::setModalRunner([&](QDialog& dialog) {
        modal = dialog.isModal() || dialog.windowModality() != Qt::NonModal;
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("txtTaskName"));
        shownName = name->text();
        // With the old name selected, typing replaces it instead of adding to it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Order toner and paper"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnEditTask")),
                          Qt::LeftButton);
        return dialog.result();
    });
    const QRect cell = window->tblView->visualRect(
        window->tblView->model()->index(row, TaskTableModel::NameColumn));
    // visualRect is in viewport coordinates, so the click goes to the viewport, not to the table
    // itself. It highlights the row that the edit button then works on.
    QTest::mouseClick(window->tblView->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("editButton")),
                      Qt::LeftButton);

    EXPECT_TRUE(modal);
    EXPECT_EQ(shownName, QStringLiteral("Order toner"));
    EXPECT_TRUE(tableNames().contains(QStringLiteral("Order toner and paper")));
    EXPECT_TRUE(tableNames().contains(QStringLiteral("Water plants")));
    EXPECT_TRUE(taskFileBytes().contains("Order toner and paper|"));
    EXPECT_EQ(window->findChildren<ViewControllerEdit*>().size(), 0) << "the dialog is gone";
}

} // namespace
