#include "directory/DirectoryWindows.h"
#include "directory/ViewControllerClientMgmt.h"
#include "directory/ViewControllerTeamMgmt.h"
#include "mainwindow/ViewController.h"
#include "services/NotificationCenter.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

template <typename Pane> QList<Pane*> openPanes(const ViewController& window) {
    QList<Pane*> open;
    for (Pane* pane : window.findChildren<Pane*>()) {
        if (pane->isVisible()) {
            open.append(pane);
        }
    }
    return open;
}

} // namespace

// The main window's entries open each pane once and raise it when asked again.
TEST(DirectoryWindows, EntriesOpenEachPaneOnce) {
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
        clients->trigger();
        team->trigger();

        EXPECT_EQ(openPanes<ViewControllerClientMgmt>(window).size(), 1);
        EXPECT_EQ(openPanes<ViewControllerTeamMgmt>(window).size(), 1);
    }
    NotificationCenter::defaultCenter().removeAllObservers();
}
