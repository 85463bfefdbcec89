/*
 * Checks the panes as part of the main window: install() adds their entries, and triggering an
 * entry shows the pane as a visible child of that window. Closing the main window closes the
 * panes, whose saves can veto the quit. The tests therefore drive everything through the window's
 * actions and close(), and read the result from the visible children and the file on disk.
 * Observers are process-wide and are cleared around each test.
 */
#include "PaneTestSupport.h"
#include "ScriptedDialogPresenter.h"
#include "VisibleChildren.h"

#include "mainwindow/ViewController.h"
#include "panes/PaneWindows.h"
#include "panes/ViewControllerNotes.h"
#include "panes/ViewControllerWhiteboard.h"
#include "services/NotificationCenter.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;
using namespace quenzo::test;

namespace {

class PaneWindows : public testing::Test {
protected:
    void SetUp() override { NotificationCenter::defaultCenter().removeAllObservers(); }
    void TearDown() override { NotificationCenter::defaultCenter().removeAllObservers(); }
    ScriptedDialogPresenter dialogs;
};

TEST_F(PaneWindows, EntriesOpenEachPaneOnce) {
    ViewController window;
    // Inside the tests the bare name PaneWindows means the fixture class, so the one under test
    // needs its namespace.
    quenzo::PaneWindows::install(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* notes = window.findChild<QAction*>(QStringLiteral("actionNotes"));
    auto* whiteboard = window.findChild<QAction*>(QStringLiteral("actionWhiteboard"));
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(whiteboard, nullptr);
    EXPECT_EQ(notes->text(), "Notes");
    EXPECT_EQ(whiteboard->text(), "Whiteboard");

    notes->trigger();
    notes->trigger();
    whiteboard->trigger();
    whiteboard->trigger();
    EXPECT_EQ(visibleChildren<ViewControllerNotes>(window).size(), 1);
    EXPECT_EQ(visibleChildren<ViewControllerWhiteboard>(window).size(), 1);
}

// Quitting closes the panes, which save; a notes save that fails and is kept open stops the
// quit, so nothing typed is lost.
TEST_F(PaneWindows, AFailedSaveKeptOpenStopsTheQuit) {
    const QString notesPath = inDocuments(QStringLiteral("quvixnotes.txt"));
    ViewController window;
    quenzo::PaneWindows::install(window);
    window.show();
    window.findChild<QAction*>(QStringLiteral("actionNotes"))->trigger();
    // value(0) gives a null pointer for an empty list, so a pane that failed to open ends in the
    // assertion and not in an out-of-range access.
    ViewControllerNotes* notes = visibleChildren<ViewControllerNotes>(window).value(0);
    ASSERT_NE(notes, nullptr);
    notes->textEdit->setPlainText(QStringLiteral("typed before quitting"));

    // The folder takes the file's place only after the pane has opened, so loading succeeds and
    // the first dialog is the one about the failed save.
    ASSERT_TRUE(QDir().mkpath(notesPath));
    dialogs.press("No");
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(notes->isVisible());

    ASSERT_TRUE(QDir().rmdir(notesPath));
    EXPECT_TRUE(window.close());
    EXPECT_EQ(readBytes(notesPath), "typed before quitting");
}

} // namespace
