/*
 * Runs the client pane and the team pane as a user would, with clicks and key presses, and then
 * reads the store file through a separate StoreFile to see what was really saved. A PaneKind holds
 * what differs between the two panes, so one test body serves both. Tests that need data seed the
 * store before opening a pane, and settle() has to run after a close before a test can tell
 * whether the pane is gone. Failed saves are provoked by an exclusive lock, failed loads by a
 * folder at the store's path. The last two tests need no parameter: one opens both panes together,
 * the other destroys a pane along with its owner.
 */
#include "../../platform/directory/DirectorySeed.h"
#include "../../platform/directory/StoreFile.h"
#include "ScriptedDialogPresenter.h"

#include "directory/DirectoryTableModel.h"
#include "directory/ViewControllerClientMgmt.h"
#include "directory/ViewControllerTeamMgmt.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "services/DocumentsFolder.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::ScriptedDialogPresenter;
using quenzo::test::seed;
using quenzo::test::StoreFile;

namespace {

// The strings for the table and the buttons are Qt object names, looked up with findChild, and the
// last two are notification names.
struct PaneKind {
    const char* label;
    DirectoryEntity entity;
    std::function<QWidget*(QWidget*)> showPane;
    const char* table;
    const char* add;
    const char* remove;
    const char* ok;
    // Whether renaming a row prints "Name Change" to standard output, which the client pane does
    // and the team pane does not.
    bool printsNameChange;
    // Posted when the entity's stored rows have been destroyed.
    const char* destroyed;
    // Posted for the other entity; this pane has to keep its rows when it arrives.
    const char* otherDestroyed;
};

// findChild compares object names exactly, so these strings must match the pane's widgets letter
// for letter, "AddCient" included.
const PaneKind clientsPane{"Clients",
                           DirectoryEntity::Clients,
                           [](QWidget* p) { return ViewControllerClientMgmt::showPane(p); },
                           "clientTableView",
                           "AddCient",
                           "RemoveClient",
                           "okpressed",
                           true,
                           "destroyedClients",
                           "destroyedTeamMembers"};
// The OK button is "OkPressed" here but "okpressed" in the client pane, and the lookup is
// case-sensitive.
const PaneKind teamPane{"TeamMembers",
                        DirectoryEntity::TeamMembers,
                        [](QWidget* p) { return ViewControllerTeamMgmt::showPane(p); },
                        "teamTable",
                        "AddTeamMember",
                        "RemoveTeamMember",
                        "OkPressed",
                        false,
                        "destroyedTeamMembers",
                        "destroyedClients"};

// GoogleTest finds this by argument-dependent lookup and prints the label in its messages instead
// of the raw bytes of the struct.
void PrintTo(const PaneKind& kind, std::ostream* os) {
    *os << kind.label;
}

QString storePath() {
    return applicationDataFolder() + QStringLiteral("/Model");
}

// Lets closed panes (deleted on close) go away.
void settle() {
    // processEvents() does not by itself deliver the deferred deletes of closed panes, so the next
    // line sends them explicitly. Without it the isNull() checks after a close would still see the
    // pane.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class DirectoryPanes : public ::testing::TestWithParam<PaneKind> {
protected:
    void SetUp() override { dialogs.allowUnscripted = true; }
    void TearDown() override {
        // Deleting one window can delete another in the list, when that one is its child. The
        // QPointer then becomes null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            windows << w;
        }
        for (const QPointer<QWidget>& w : windows) {
            delete w.data();
        }
    }

    const PaneKind& kind() const { return GetParam(); }
    QString table() const { return entityName(kind().entity); }

    // Returns a QPointer so that a test can see whether the pane was deleted or merely hidden.
    QPointer<QWidget> show() {
        QWidget* pane = kind().showPane(nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane));
        return pane;
    }
    static QTableView* tableOf(QWidget* pane, const PaneKind& k) {
        return pane->findChild<QTableView*>(k.table);
    }
    QTableView* tableOf(QWidget* pane) const { return tableOf(pane, kind()); }
    // A failed ASSERT leaves this helper only; the calling test goes on.
    static void click(QWidget* pane, const char* button) {
        auto* b = pane->findChild<QPushButton*>(button);
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QLineEdit* editor(QWidget* pane, const char* name) {
        return pane->findChild<QLineEdit*>(name);
    }
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view itself.
    void clickCell(QWidget* pane, int row, int column) const {
        QTableView* view = tableOf(pane);
        const QModelIndex index = view->model()->index(row, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // Joins the two columns of a row, so a row with name Ann and phone number 1 reads "Ann|1".
    static QStringList shownRows(QTableView* view) {
        QStringList rows;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            rows << view->model()->index(r, 0).data().toString() + "|" +
                        view->model()->index(r, 1).data().toString();
        }
        return rows;
    }

    ScriptedDialogPresenter dialogs;
};

} // namespace

TEST_P(DirectoryPanes, AddedRowTypedInPlaceIsSavedByOkAndListedByTheNextPane) {
    QPointer<QWidget> pane = show();
    EXPECT_EQ(pane->minimumSize(), QSize(518, 431));
    // Qt clamps a resize to the minimum size, so asking for 300 by 200 must still leave at least
    // 518 by 431.
    pane->resize(300, 200);
    EXPECT_GE(pane->width(), 518);
    EXPECT_GE(pane->height(), 431);

    click(pane, kind().add);
    QLineEdit* name = editor(pane, "nameField");
    ASSERT_TRUE(name) << "adding opens the new row's name for typing";
    QTest::keyClicks(name, "Ann Example");
    // Tab commits the name and moves on to the phone cell, whose editor the next lookup expects to
    // find open.
    QTest::keyClick(name, Qt::Key_Tab);
    QLineEdit* phone = editor(pane, "phoneNoField");
    ASSERT_TRUE(phone);
    QTest::keyClicks(phone, "+49 30 1234"); // still open when OK is pressed
    click(pane, kind().ok);
    settle();

    EXPECT_TRUE(pane.isNull());
    EXPECT_TRUE(dialogs.requests.empty());
    // StoreFile puts the row's key in front, so the first row ever stored starts with 1.
    EXPECT_EQ(StoreFile(storePath()).rows(table()), QStringList{"1|Ann Example|+49 30 1234"});
    QPointer<QWidget> next = show();
    EXPECT_EQ(shownRows(tableOf(next)), QStringList{"Ann Example|+49 30 1234"});
}

TEST_P(DirectoryPanes, RowsEditedInPlaceAndRemovedAreSavedWhenTheWindowCloses) {
    seed(kind().entity, {{"Ann", "1"}, {"Bob", "2"}, {"Cid", "3"}});
    QPointer<QWidget> pane = show();
    QTableView* view = tableOf(pane);
    ASSERT_EQ(shownRows(view), QStringList({"Ann|1", "Bob|2", "Cid|3"}));
    auto* remove = pane->findChild<QPushButton*>(kind().remove);
    EXPECT_FALSE(remove->isEnabled());

    clickCell(pane, 0, 0);
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* name = editor(pane, "nameField");
    ASSERT_TRUE(name);
    // Selecting the old text makes the typing replace "Ann" instead of adding to it.
    name->selectAll();
    // The capture covers just the typing and the commit, so output from opening the pane cannot
    // affect the check.
    testing::internal::CaptureStdout();
    QTest::keyClicks(name, "Anna");
    QTest::keyClick(name, Qt::Key_Return);
    QApplication::processEvents();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Name Change") != std::string::npos, kind().printsNameChange) << out;

    // Row 1 is Bob. Clicking his cell selects the row, which enables the remove button.
    clickCell(pane, 1, 1);
    EXPECT_TRUE(remove->isEnabled());
    click(pane, kind().remove);
    EXPECT_EQ(shownRows(view), QStringList({"Anna|1", "Cid|3"}));
    // The rename and the removal are so far known to the pane alone; the file still holds all
    // three rows.
    EXPECT_EQ(StoreFile(storePath()).rows(table()).size(), 3) << "nothing saved before closing";

    pane->close(); // the window's close control
    settle();
    EXPECT_TRUE(pane.isNull());
    // Keys are not renumbered: Cid keeps 3 although Bob's row 2 is gone.
    EXPECT_EQ(StoreFile(storePath()).rows(table()), QStringList({"1|Anna|1", "3|Cid|3"}));
}

TEST_P(DirectoryPanes, UnchangedPaneWritesNothingAndUntypedRowsStayAbsent) {
    seed(kind().entity, {{"Ann", std::nullopt}});
    StoreFile watcher(storePath());
    // Read after seeding and before the pane opens, so a write caused by opening or closing the
    // pane would show.
    const QString version = watcher.dataVersion();

    QPointer<QWidget> pane = show();
    click(pane, kind().ok);
    settle();
    EXPECT_TRUE(pane.isNull());
    EXPECT_EQ(watcher.dataVersion(), version);
    EXPECT_TRUE(dialogs.requests.empty());

    pane = show();
    click(pane, kind().add);
    click(pane, kind().add); // the first row's editor closes untouched
    click(pane, kind().ok);  // the second's is still open
    settle();
    // An editor that closes untouched must leave NULL in the store and not turn it into an empty
    // string.
    EXPECT_EQ(watcher.rows(table()),
              QStringList({"1|Ann|<null>", "2|<null>|<null>", "3|<null>|<null>"}));
}

TEST_P(DirectoryPanes, FailedSaveAsksAndStaysOpenOnNoAndClosesDiscardingOnYes) {
    QPointer<QWidget> pane = show();
    click(pane, kind().add);
    QTest::keyClicks(editor(pane, "nameField"), "Kept");
    // The lock is held by a connection of its own, so the pane's save runs into it and fails. A
    // result of 0 from exec() means that the lock was obtained.
    auto lock = std::make_unique<StoreFile>(storePath());
    ASSERT_EQ(lock->exec("BEGIN EXCLUSIVE"), 0);

    dialogs.press("No");
    click(pane, kind().ok);
    settle();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].buttons, QStringList({"Yes", "No"}));
    EXPECT_TRUE(dialogs.requests[0].question.contains("could not be saved"));
    ASSERT_FALSE(pane.isNull());
    EXPECT_TRUE(pane->isVisible());

    // Only the transaction ends here. The connection stays, because the second half of the test
    // locks the store again with it.
    lock->exec("ROLLBACK");
    click(pane, kind().ok);
    settle();
    EXPECT_TRUE(pane.isNull());
    // The count is still 1, so the save that succeeds asks nothing.
    EXPECT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(StoreFile(storePath()).rows(table()), QStringList{"1|Kept|<null>"});

    pane = show();
    click(pane, kind().add);
    QTest::keyClicks(editor(pane, "nameField"), "Dropped");
    // Locked after the pane has opened, so that its save fails and not its load.
    ASSERT_EQ(lock->exec("BEGIN EXCLUSIVE"), 0);
    dialogs.press("Yes");
    click(pane, kind().ok);
    settle();
    EXPECT_EQ(dialogs.requests.size(), 2);
    EXPECT_TRUE(pane.isNull());
    // Closing the connection ends its transaction before a fresh StoreFile reads the table.
    // "Dropped" must not have reached it.
    lock.reset();
    EXPECT_EQ(StoreFile(storePath()).rows(table()), QStringList{"1|Kept|<null>"});
}

// The window's close control leaves the cell editor open until the close commits it, so the
// save that follows sees the typed name.
TEST_P(DirectoryPanes, ClosingWithAnOpenEditorWhileLockedAsksAndKeepsTheTypedName) {
    seed(kind().entity, {{"Ann", "1"}});
    QPointer<QWidget> pane = show();
    clickCell(pane, 0, 0);
    QTest::keyClick(tableOf(pane), Qt::Key_F2);
    QLineEdit* name = editor(pane, "nameField");
    ASSERT_TRUE(name);
    name->selectAll();
    QTest::keyClicks(name, "Anna");
    // Taken while the editor is still open, so the typed name is first committed and then fails to
    // be saved within the same close.
    auto lock = std::make_unique<StoreFile>(storePath());
    ASSERT_EQ(lock->exec("BEGIN EXCLUSIVE"), 0);

    dialogs.press("No");
    pane->close();
    settle();

    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].question.contains("could not be saved"));
    ASSERT_FALSE(pane.isNull());
    EXPECT_TRUE(pane->isVisible());
    // The pane shows the new name although the store still has "Ann", so the refused close lost
    // nothing.
    EXPECT_EQ(shownRows(tableOf(pane)), QStringList{"Anna|1"});

    lock.reset();
    pane->close();
    settle();
    EXPECT_TRUE(pane.isNull());
    EXPECT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(StoreFile(storePath()).rows(table()), QStringList{"1|Anna|1"});
}

TEST_P(DirectoryPanes, StoreThatCannotOpenIsToldAndThePaneCanStillBeClosed) {
    // A folder at the file's path cannot be opened as a database. It has to be there before the
    // pane loads.
    ASSERT_TRUE(QDir().mkpath(storePath()));
    testing::internal::CaptureStdout();
    QPointer<QWidget> pane = show();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to Add Persistent Store"), std::string::npos);
    // Polls for the message, which need not have been shown by the time show() returns.
    QTRY_COMPARE(static_cast<int>(dialogs.requests.size()), 1);
    EXPECT_EQ(dialogs.requests[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(dialogs.requests[0].text.contains("could not be loaded"));
    EXPECT_EQ(tableOf(pane)->model()->rowCount(), 0);

    click(pane, kind().add);
    QTest::keyClicks(editor(pane, "nameField"), "Nowhere to go");
    // Two answers for two presses of OK: "No" keeps the pane open, "Yes" then closes it. With the
    // load message that makes three requests.
    dialogs.press("No").press("Yes");
    click(pane, kind().ok);
    settle();
    ASSERT_FALSE(pane.isNull());
    click(pane, kind().ok);
    settle();
    EXPECT_TRUE(pane.isNull());
    ASSERT_EQ(dialogs.requests.size(), 3);
    EXPECT_EQ(dialogs.requests[2].buttons, QStringList({"Yes", "No"}));
    // The folder is still there, so the failed saves did not replace it with a file.
    EXPECT_TRUE(QFileInfo(storePath()).isDir());
}

TEST_P(DirectoryPanes, DestroyedRowsAreDroppedAndNeverWrittenBack) {
    seed(kind().entity, {{"Ann", "1"}, {"Bob", "2"}});
    QPointer<QWidget> pane = show();
    QTableView* view = tableOf(pane);
    // Changes Ann's phone number without saving, so the pane holds a pending change to a row that
    // is about to vanish from the store.
    clickCell(pane, 0, 1);
    QTest::keyClick(view, Qt::Key_F2);
    QTest::keyClicks(editor(pane, "phoneNoField"), "9");
    QTest::keyClick(editor(pane, "phoneNoField"), Qt::Key_Return);
    click(pane, kind().add);
    QTest::keyClicks(editor(pane, "nameField"), "Unsaved"); // left open

    // The destroy pane's batch delete goes to the store alone; then it tells the panes.
    SqliteObjectContainer other;
    other.loadPersistentStores();
    ASSERT_FALSE(other.viewContext().executeBatchDelete(table()));
    NotificationCenter::defaultCenter().post(kind().otherDestroyed);
    // Three rows: Ann, Bob and the unsaved one.
    EXPECT_EQ(shownRows(view).size(), 3) << "the other kind's rows are not this pane's";
    NotificationCenter::defaultCenter().post(kind().destroyed);
    settle();

    EXPECT_TRUE(shownRows(view).isEmpty());
    // The open editor goes with its row, so it cannot commit "Unsaved" later.
    EXPECT_EQ(editor(pane, "nameField"), nullptr);
    EXPECT_FALSE(pane->findChild<QPushButton*>(kind().remove)->isEnabled());
    click(pane, kind().ok);
    settle();
    EXPECT_TRUE(pane.isNull());
    EXPECT_TRUE(StoreFile(storePath()).rows(table()).isEmpty());

    // What the user enters afterwards is saved as usual.
    pane = show();
    click(pane, kind().add);
    QTest::keyClicks(editor(pane, "nameField"), "After");
    click(pane, kind().ok);
    settle();
    // The new row gets key 3: Ann and Bob had 1 and 2, and deleted keys are not used again.
    EXPECT_EQ(StoreFile(storePath()).rows(table()), QStringList{"3|After|<null>"});
    EXPECT_TRUE(dialogs.requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Both, DirectoryPanes, ::testing::Values(clientsPane, teamPane),
                         [](const auto& info) { return std::string(info.param.label); });

// Borrows the helpers of the parameterised fixture for tests without a parameter. GetParam() has
// no value there, so these tests must keep away from kind() and from helpers that use it, such as
// show() and clickCell(); click() and editor() are static and do not.
class BothDirectoryPanes : public DirectoryPanes {};

TEST_F(BothDirectoryPanes, OpenAtOnceEachSavesItsOwnRowsAndOpeningAgainRaisesTheOpenOne) {
    QWidget* clients = ViewControllerClientMgmt::showPane();
    QWidget* team = ViewControllerTeamMgmt::showPane();
    // The same pointer comes back, so a second call gives the open pane and builds no new one.
    EXPECT_EQ(ViewControllerClientMgmt::showPane(), clients);
    EXPECT_EQ(ViewControllerTeamMgmt::showPane(), team);

    click(clients, clientsPane.add);
    QTest::keyClicks(editor(clients, "nameField"), "Client A");
    click(team, teamPane.add);
    QTest::keyClicks(editor(team, "nameField"), "Member B");
    // The panes are closed in the reverse of the order they were opened, while the other's row is
    // still unsaved. Both rows get key 1 because each table counts for itself.
    click(team, teamPane.ok);
    click(clients, clientsPane.ok);
    settle();

    StoreFile file(storePath());
    EXPECT_EQ(file.rows("Clients"), QStringList{"1|Client A|<null>"});
    EXPECT_EQ(file.rows("TeamMembers"), QStringList{"1|Member B|<null>"});
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(BothDirectoryPanes, APaneDestroyedWithItsOwnerStillKeepsWhatWasTyped) {
    auto owner = std::make_unique<QWidget>();
    QWidget* pane = ViewControllerClientMgmt::showPane(owner.get());
    click(pane, clientsPane.add);
    QTest::keyClicks(editor(pane, "nameField"), "Typed");
    // Qt sends no close event to a child destroyed with its parent, so the open editor has to be
    // committed and saved on the way through destruction.
    owner.reset();

    EXPECT_EQ(StoreFile(storePath()).rows("Clients"), QStringList{"1|Typed|<null>"});
}
