/*
 * Adds the entries for the two directory panes to the main window and names their actions. The
 * callbacks hold a reference to that window and hand it to showPane when they run, so they must
 * not be called once it is gone.
 */
#include "directory/DirectoryWindows.h"

#include "directory/ViewControllerClientMgmt.h"
#include "directory/ViewControllerTeamMgmt.h"
#include "mainwindow/ViewController.h"

#include <QAction>

namespace quenzo::DirectoryWindows {

void install(ViewController& mainWindow) {
    QAction* clients = mainWindow.addWindowEntry(QStringLiteral("Clients"), [&mainWindow] {
        return static_cast<QWidget*>(ViewControllerClientMgmt::showPane(&mainWindow));
    });
    clients->setObjectName(QStringLiteral("actionClients"));
    QAction* team = mainWindow.addWindowEntry(QStringLiteral("Team Members"), [&mainWindow] {
        return static_cast<QWidget*>(ViewControllerTeamMgmt::showPane(&mainWindow));
    });
    team->setObjectName(QStringLiteral("actionTeamMembers"));
}

} // namespace quenzo::DirectoryWindows
