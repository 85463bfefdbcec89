/*
 * Installs the directory entries in a main window, triggers them as a menu would and counts the
 * visible panes of each type.
 */
#include "VisibleChildren.h"

#include "directory/DirectoryWindows.h"
#include "directory/ViewControllerClientMgmt.h"
#include "directory/ViewControllerTeamMgmt.h"
#include "mainwindow/ViewController.h"
#include "services/NotificationCenter.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;

// The main window's entries open each pane once and raise it when asked again.
TEST(DirectoryWindows, EntriesOpenEachPaneOnce) {
    // Observers belong to a shared center, so they are cleared before the test and again after it,
    // once the window in the inner block is gone.
    NotificationCenter::defaultCenter().removeAllObservers();
    {
        ViewController window;
        DirectoryWindows::install(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        auto* clients = window.findChild<QAction*>(QStringLiteral("actionClients"));
        auto* team = window.findChild<QAction*>(QStringLiteral("actionTeamMembers"));
        ASSERT_NE(clients, nullptr);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(clients->text(), "Clients");
        EXPECT_EQ(team->text(), "Team Members");

        clients->trigger();
        // The second trigger must find the pane already open, so the count below stays at 1.
        clients->trigger();
        team->trigger();

        EXPECT_EQ(test::visibleChildren<ViewControllerClientMgmt>(window).size(), 1);
        EXPECT_EQ(test::visibleChildren<ViewControllerTeamMgmt>(window).size(), 1);
    }
    NotificationCenter::defaultCenter().removeAllObservers();
}
