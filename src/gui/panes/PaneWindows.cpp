/*
 * Adds the Notes and Whiteboard entries to the main window, leaving each pane's creation to its
 * own showPane when the entry opens it.
 */
#include "panes/PaneWindows.h"

#include "mainwindow/ViewController.h"
#include "panes/ViewControllerNotes.h"
#include "panes/ViewControllerWhiteboard.h"

#include <QAction>

namespace quenzo::PaneWindows {

void install(ViewController& mainWindow) {
    // The stored function holds the main window by reference, so it must not run after that window
    // is gone.
    QAction* notes = mainWindow.addWindowEntry(QStringLiteral("Notes"), [&mainWindow] {
        return static_cast<QWidget*>(ViewControllerNotes::showPane(&mainWindow));
    });
    notes->setObjectName(QStringLiteral("actionNotes"));
    QAction* whiteboard = mainWindow.addWindowEntry(QStringLiteral("Whiteboard"), [&mainWindow] {
        return static_cast<QWidget*>(ViewControllerWhiteboard::showPane(&mainWindow));
    });
    // Lets findChild reach the action independently of its title.
    whiteboard->setObjectName(QStringLiteral("actionWhiteboard"));
}

} // namespace quenzo::PaneWindows
