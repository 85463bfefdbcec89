#include "panes/DestroyWindows.h"

#include "mainwindow/ViewController.h"
#include "panes/ViewControllerDestroy.h"

#include <QAction>
#include <QPointer>

namespace quenzo::DestroyWindows {

void install(ViewController& mainWindow) {
    QAction* entry = mainWindow.addWindowEntry(QStringLiteral("Destroy Data"), [&mainWindow] {
        // Kept when closed, so a run still waiting for the cloud shows as such when reopened.
        auto* pane = new ViewControllerDestroy(&mainWindow);
        pane->setCloudBusy(mainWindow.cloudBusy());
        QObject::connect(&mainWindow, &ViewController::cloudBusyChanged, pane,
                         &ViewControllerDestroy::setCloudBusy);
        // A pull during a run could bring back what it destroys.
        pane->onRunning = [window = QPointer(&mainWindow)](bool running) {
            if (window) {
                window->setCloudCommandsHeld(running);
            }
        };
        return static_cast<QWidget*>(pane);
    });
    entry->setObjectName(QStringLiteral("actionDestroyData"));
}

} // namespace quenzo::DestroyWindows
