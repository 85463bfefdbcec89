// The commands on the highlighted task, driven through the window's buttons.
#include "MainWindowTest.h"

#include <QAction>

using namespace quenzo;
using namespace quenzo::test;

namespace {

using CommandsTest = MainWindowTest;

// The task names of the file, in file order.
QStringList fileNames(const QByteArray& file) {
    QStringList names;
    // Records are parted by ^ and their fields by |. The piece after the last ^ is empty and is
    // skipped. Section 1 to 1 is the second field, so "a|Call|b^" gives "Call".
    for (const QString& record : QString::fromUtf8(file).split(u'^', Qt::SkipEmptyParts)) {
        names << record.section(u'|', 1, 1);
    }
    return names;
}

TEST_F(CommandsTest, SelectingARowSetsTheHideLookAndEnablesTheButtons) {
    startWithFixture();
    clickTask("Quarterly report");
    EXPECT_EQ(tskMgr().getSelectedTask().key, quarterlyKey);
    EXPECT_EQ(window->hideButton->toolTip(), "HIDE");
    // The icon name tells the present state, while the tooltip tells what a click will do: a
    // visible task has AppShowIcon with HIDE, a hidden one AppHideIcon with UNHIDE.
    EXPECT_EQ(window->hideButton->property(ViewController::imageNameProperty).toString(),
              "AppShowIcon");
    EXPECT_EQ(window->hideButton->accessibleName(), "Hide task");
    EXPECT_EQ(selectionButtons(), allEnabled());

    // View 3 lists the hidden tasks. Changing to it disables the buttons until a row is clicked
    // there.
    chooseView(3);
    EXPECT_EQ(selectionButtons(), allDisabled());
    clickTask("Archive mails");
    EXPECT_EQ(window->hideButton->toolTip(), "UNHIDE");
    EXPECT_EQ(window->hideButton->property(ViewController::imageNameProperty).toString(),
              "AppHideIcon");
    EXPECT_EQ(window->hideButton->accessibleName(), "Unhide task");
    EXPECT_EQ(selectionButtons(), allEnabled());
}

TEST_F(CommandsTest, ClearingTheHighlightClearsTheSelection) {
    startWithFixture();
    // Moves are allowed in view 6, so the refusals below come from the missing selection and not
    // from the view.
    chooseView(6);
    clickTask("Quarterly report");
    // A click with Ctrl takes the highlight off the row, where a plain click would keep it.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table()->visualRect(model()->index(rowOf("Quarterly report"), 3)).center());
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(tskMgr().getSelectedTaskIndex(), -1);
    EXPECT_EQ(selectionButtons(), allDisabled());

    click("upperButton");
    click("downerButton");
    EXPECT_EQ(dialogs.texts(), QStringList({"Select a Task.", "Select a Task."}));
}

TEST_F(CommandsTest, CloseMarksAnOpenTaskClosedWithTheClickSound) {
    startWithFixture();
    clickTask("Quarterly report");
    click("closeButton");

    EXPECT_EQ(soundPlays, 1);
    EXPECT_EQ(model()->index(rowOf("Quarterly report"), TaskTableModel::StatusColumn).data(),
              "Closed");
    EXPECT_EQ(selectionButtons(), allDisabled());
    // The status is matched together with the task's key, because a bare "Closed" would also be
    // found in the record of Call supplier, which is closed from the start.
    EXPECT_TRUE(taskFileBytes().contains("|03/20/24|1|2|Closed|High|" + quarterlyKey.toUtf8()));
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(CommandsTest, ClosingAClosedTaskOnlySaysSo) {
    startWithFixture();
    clickTask("Call supplier");
    click("closeButton");
    EXPECT_EQ(dialogs.texts(), QStringList({"Task already closed"}));
    EXPECT_EQ(soundPlays, 0);
    // Even a save without a change of tasks can alter the bytes, as the delete answered No shows,
    // so equality means more here than a comparison of the tasks would.
    EXPECT_EQ(taskFileBytes(), startedFile);
    EXPECT_EQ(selectionButtons(), allEnabled());
}

TEST_F(CommandsTest, CloseDuringASearchShowsTheNewStatus) {
    startWithFixture();
    typeSearch("quarter");
    ASSERT_EQ(names(), QStringList({"Quarterly report"}));
    clickRow(0);
    click("closeButton");
    // Closing refreshes the table, but the search stays in force, so the hit is still the only
    // row.
    EXPECT_EQ(names(), QStringList({"Quarterly report"}));
    EXPECT_EQ(column(TaskTableModel::StatusColumn), QStringList({"Closed"}));
    // The full list is saved, not only the hit.
    EXPECT_EQ(taskFileRecords(), 6);
}

TEST_F(CommandsTest, CloneAddsACopyWithANewKeyAtTheEnd) {
    startWithFixture();
    // In the view of hidden tasks the copy appears only if it is hidden too, so this also checks
    // that the flag is copied.
    chooseView(3);
    clickTask("Archive mails");
    click("cloneButton");

    EXPECT_EQ(names(), QStringList({"Archive mails", "Archive mails"}));
    const QStringList keys = column(TaskTableModel::KeyColumn);
    EXPECT_EQ(keys.at(0), archiveKey);
    EXPECT_NE(keys.at(1), archiveKey);
    EXPECT_EQ(selectionButtons(), allDisabled());
    const QByteArray file = taskFileBytes();
    EXPECT_EQ(file.count('^'), 7);
    EXPECT_EQ(fileNames(file).last(), "Archive mails");
    // The hidden flag is true in two records, the original and its copy.
    EXPECT_EQ(file.count("|true|"), 2);
}

TEST_F(CommandsTest, HideTakesTheTaskOutOfTheViewAndUnhideBringsItBack) {
    startWithFixture();
    clickTask("Quarterly report");
    click("hideButton");

    EXPECT_EQ(rowOf("Quarterly report"), -1);
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(tskMgr().getSelectedTaskIndex(), -1);
    // The look stays that of the task just hidden, although no task is selected any more.
    EXPECT_EQ(window->hideButton->toolTip(), "UNHIDE");
    EXPECT_EQ(selectionButtons(), allDisabled());
    EXPECT_TRUE(taskFileBytes().contains(quarterlyKey.toUtf8() + "|true|"));

    chooseView(3);
    EXPECT_EQ(names(), QStringList({"Archive mails", "Quarterly report"}));
    clickTask("Quarterly report");
    click("hideButton");
    // The same button works in both directions: once unhidden, the task leaves this view in its
    // turn.
    EXPECT_EQ(names(), QStringList({"Archive mails"}));
    EXPECT_EQ(window->hideButton->toolTip(), "HIDE");
    // The flag follows the key in the record, so matching both ties it to this task.
    EXPECT_TRUE(taskFileBytes().contains(quarterlyKey.toUtf8() + "|false|"));
}

TEST_F(CommandsTest, MovesInTheGlobalAllView) {
    startWithFixture();
    chooseView(6);
    const QStringList dateOrder = {"Plan holidays",    "Call supplier", "Archive mails",
                                   "Quarterly report", "Water plants",  "Order toner"};
    // Asserted, because the row numbers used below count on this order.
    ASSERT_EQ(names(), dateOrder);

    // At the top nothing moves; the row stays highlighted, the buttons stay disabled, and the
    // file is still written.
    clickRow(0);
    click("upperButton");
    EXPECT_EQ(names(), dateOrder);
    EXPECT_EQ(highlightedRow(), 0);
    EXPECT_EQ(selectionButtons(), allDisabled());
    EXPECT_EQ(fileNames(taskFileBytes()), dateOrder);

    // The second task moves up: the rows change places and the moved task is highlighted.
    clickRow(1);
    click("upperButton");
    QStringList moved = dateOrder;
    // The expected order is made by the same exchange: Call supplier goes to row 0 and Plan
    // holidays to row 1.
    moved.swapItemsAt(0, 1);
    EXPECT_EQ(names(), moved);
    EXPECT_EQ(highlightedRow(), 0);
    EXPECT_EQ(tskMgr().getSelectedTask().name, "Call supplier");
    // A move that succeeds leaves the buttons enabled, while one refused at the edge of the list
    // leaves them disabled.
    EXPECT_EQ(selectionButtons(), allEnabled());
    EXPECT_EQ(fileNames(taskFileBytes()), moved);

    // At the bottom nothing moves down.
    clickRow(5);
    click("downerButton");
    EXPECT_EQ(names(), moved);
    EXPECT_EQ(highlightedRow(), 5);
    EXPECT_EQ(selectionButtons(), allDisabled());

    // And one place down from the top.
    clickRow(0);
    click("downerButton");
    // Moving the top task down undoes the earlier move up, so the first order is back and the
    // highlight follows the task to row 1.
    EXPECT_EQ(names(), dateOrder);
    EXPECT_EQ(highlightedRow(), 1);
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(CommandsTest, MovesOutsideTheGlobalAllViewAreRefused) {
    startWithFixture();
    clickTask("Quarterly report");
    click("upperButton");
    click("downerButton");
    // The two texts differ by one word, so the list also shows that each button gave its own
    // answer.
    EXPECT_EQ(dialogs.texts(), QStringList({"Change to Global-All View to order Tasks.",
                                            "Change to the Global-All View to order Tasks."}));
    EXPECT_EQ(taskFileBytes(), startedFile);
}

TEST_F(CommandsTest, MovesDuringASearchFollowTheTaskByKey) {
    startWithFixture();
    chooseView(6);
    typeSearch("plan");
    ASSERT_EQ(names(), QStringList({"Plan holidays", "Water plants"}));
    clickTask("Water plants");

    // Up past the tasks that are no hits: the hits keep their rows.
    for (int i = 0; i < 3; ++i) {
        // In the full list Water plants starts at index 4. Three moves take it past Quarterly
        // report, Archive mails and Call supplier to index 1, still below the other hit.
        click("upperButton");
    }
    EXPECT_EQ(names(), QStringList({"Plan holidays", "Water plants"}));
    EXPECT_EQ(highlightedRow(), 1);
    EXPECT_EQ(fileNames(taskFileBytes()),
              QStringList({"Plan holidays", "Water plants", "Call supplier", "Archive mails",
                           "Quarterly report", "Order toner"}));

    // The fourth move goes from index 1 to 0 and passes Plan holidays, so now the two hits change
    // rows as well.
    click("upperButton");
    EXPECT_EQ(names(), QStringList({"Water plants", "Plan holidays"}));
    EXPECT_EQ(highlightedRow(), 0);
    EXPECT_EQ(selectionButtons(), allEnabled());

    window->searchField->clear();
    // The full list appears in the moved order, so the moves were made on all tasks and not just
    // on the hits.
    EXPECT_EQ(names(), QStringList({"Water plants", "Plan holidays", "Call supplier",
                                    "Archive mails", "Quarterly report", "Order toner"}));
}

TEST_F(CommandsTest, DeleteAnsweredNoKeepsTheTaskButStillRefreshes) {
    startWithFixture();
    clickTask("Quarterly report");
    dialogs.press("No");
    click("deleteButton");

    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].question,
              "The task will be deleted locally as well as from the iCloud if present. Are you "
              "sure you want to delete ?");
    EXPECT_EQ(dialogs.requests[0].text, "Quarterly report");
    EXPECT_EQ(dialogs.requests[0].buttons, QStringList({"Yes", "No"}));
    // The task keeps its row, but the refresh disables the buttons as it would after a delete.
    EXPECT_EQ(rowOf("Quarterly report"), 2);
    EXPECT_EQ(selectionButtons(), allDisabled());
    EXPECT_EQ(taskFileRecords(), 6);
    // The six records are still there, yet the bytes differ, which shows that the file was written
    // again although nothing was deleted.
    EXPECT_NE(taskFileBytes(), startedFile);
}

TEST_F(CommandsTest, DeleteAnsweredYesRemovesTheTask) {
    startWithFixture();
    clickTask("Quarterly report");
    dialogs.press("Yes");
    click("deleteButton");

    EXPECT_EQ(names(),
              QStringList({"Plan holidays", "Call supplier", "Water plants", "Order toner"}));
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(tskMgr().getSelectedTaskIndex(), -1);
    EXPECT_EQ(selectionButtons(), allDisabled());
    EXPECT_FALSE(taskFileBytes().contains(quarterlyKey.toUtf8()));
    // The file keeps five records where the view shows four rows, because it also holds the hidden
    // Archive mails.
    EXPECT_EQ(taskFileRecords(), 5);
}

TEST_F(CommandsTest, DeleteWithoutASelectionAsksNothing) {
    startWithFixture();
    // trigger() does nothing on a disabled action, so the action is enabled by force to reach the
    // command's own check for a selection.
    window->findChild<QAction*>("actionDeleteTask")->setEnabled(true);
    window->findChild<QAction*>("actionDeleteTask")->trigger();
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(taskFileBytes(), startedFile);
}

TEST_F(CommandsTest, DeleteAfterEndingASearchLeavesTheTaskOut) {
    startWithFixture();
    typeSearch("plan");
    clickTask("Water plants");
    dialogs.press("Yes");
    click("deleteButton");
    EXPECT_EQ(names(), QStringList({"Plan holidays"}));
    // A full list kept from before the search would bring the deleted task back at this point.
    window->searchField->clear();
    EXPECT_EQ(names(),
              QStringList({"Plan holidays", "Call supplier", "Quarterly report", "Order toner"}));
}

TEST_F(CommandsTest, ShareActsWhenTheButtonGoesDown) {
    startWithFixture();
    clickTask("Quarterly report");
    // Press and release are sent separately, because a full click could not tell which of the two
    // started the sharing.
    QTest::mousePress(button("shareButton"), Qt::LeftButton);
    // The share menu may open once the press has been handled; still before the release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sharing.shares.empty(); }, 2000));
    ASSERT_EQ(sharing.shares.size(), 1u);
    // The pressed button is passed along as the sender.
    EXPECT_EQ(sharing.shares[0].sender, button("shareButton"));
    EXPECT_TRUE(sharing.shares[0].text.contains("Quarterly report"));
    QTest::mouseRelease(button("shareButton"), Qt::LeftButton);
    // A second share set off by the release might come with a delay, so the event loop runs
    // briefly before the count is checked again.
    QTest::qWait(20);
    EXPECT_EQ(sharing.shares.size(), 1u);
    // Sharing changes nothing.
    EXPECT_EQ(taskFileBytes(), startedFile);
    EXPECT_EQ(selectionButtons(), allEnabled());
}

TEST_F(CommandsTest, DoubleClickAndEditOpenTheRegisteredEditDialog) {
    startWithFixture();
    // As the window system delivers it: a click, then the double click.
    auto doubleClick = [&](QPoint at) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
    };
    auto cellOf = [&](const char* name) {
        return table()->visualRect(model()->index(rowOf(name), 3)).center();
    };
    // Nothing registered: nothing opens, nothing breaks.
    doubleClick(cellOf("Water plants"));

    QStringList opened;
    // The handler is found by its name and receives the window itself. The selection must already
    // be set when it runs, since the handler reads the task from the manager.
    ViewController::registerDialog("Edit Task", [&](ViewController& vc) {
        EXPECT_EQ(&vc, window.get());
        opened << tskMgr().getSelectedTask().name;
    });
    doubleClick(cellOf("Plan holidays"));
    EXPECT_EQ(opened, QStringList({"Plan holidays"}));

    // Empty space below the rows opens nothing.
    doubleClick(QPoint(20, table()->viewport()->height() - 5));
    // The size is still 1, so neither the empty space nor the double click made before the
    // registration has opened a dialog.
    EXPECT_EQ(opened.size(), 1);

    clickTask("Order toner");
    click("editButton");
    EXPECT_EQ(opened, QStringList({"Plan holidays", "Order toner"}));
    // The registration is static and outlives the test, while the handler refers to locals of this
    // test, so an empty one takes its place.
    ViewController::registerDialog("Edit Task", {});
}

TEST_F(CommandsTest, MenuCommandsFollowTheButtons) {
    startWithFixture();
    auto* closeAction = window->findChild<QAction*>("actionCloseTask");
    ASSERT_NE(closeAction, nullptr);
    // The menu action follows the selection just as the buttons do: disabled without one, enabled
    // by the click, and disabled again after the close.
    EXPECT_FALSE(closeAction->isEnabled());
    clickTask("Quarterly report");
    EXPECT_TRUE(closeAction->isEnabled());
    // From the keyboard.
    window->activateWindow();
    // Shortcuts reach only an active window, so the keys may not be sent before it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    table()->setFocus();
    // The keys are taken from the action, so the test holds whatever shortcut it has. With the
    // focus on the table, the search field cannot take them as text.
    QTest::keySequence(window.get(), closeAction->shortcut());
    EXPECT_EQ(model()->index(rowOf("Quarterly report"), TaskTableModel::StatusColumn).data(),
              "Closed");
    EXPECT_FALSE(closeAction->isEnabled());
}

TEST_F(CommandsTest, ViewChangeKeepsTheSelectionOfATaskStillShown) {
    startWithFixture();
    clickTask("Quarterly report");
    chooseView(1);
    // The task may stand in another row of the new view, so its row is looked up again by name.
    EXPECT_EQ(highlightedRow(), rowOf("Quarterly report"));
    EXPECT_EQ(tskMgr().getSelectedTask().key, quarterlyKey);
    // The highlight and the selection survive the change of view, but the buttons do not: they
    // stay disabled until a row is clicked.
    EXPECT_EQ(selectionButtons(), allDisabled());
    chooseView(2);
    // View 2 does not show the task, so the highlight and the manager's index both go to -1, the
    // value for no selection.
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(tskMgr().getSelectedTaskIndex(), -1);
}

} // namespace
