#include "panes/DestroyWindows.h"

#include "mainwindow/ViewController.h"
#include "panes/ViewControllerDestroy.h"

#include <QAction>

namespace quenzo::DestroyWindows {

void install(ViewController& mainWindow) {
    QAction* entry = mainWindow.addWindowEntry(QStringLiteral("Destroy Data"), [&mainWindow] {
        // Kept when closed, so a run still waiting for the cloud shows as such when reopened.
        auto* pane = new ViewControllerDestroy(&mainWindow);
        pane->setCloudBusy(mainWindow.cloudBusy());
        QObject::connect(&mainWindow, &ViewController::cloudBusyChanged, pane,
                         &ViewControllerDestroy::setCloudBusy);
        return static_cast<QWidget*>(pane);
    });
    entry->setObjectName(QStringLiteral("actionDestroyData"));
}

} // namespace quenzo::DestroyWindows
