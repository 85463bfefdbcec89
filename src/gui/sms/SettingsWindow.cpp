#include "sms/SettingsWindow.h"

#include "mainwindow/ViewController.h"
#include "sms/ViewControllerSettings.h"

#include <QAction>

namespace quenzo::SettingsWindow {

void install(ViewController& mainWindow) {
    // A closed pane is deleted; the next opening shows what the store holds then.
    QAction* settings = mainWindow.addWindowEntry(QStringLiteral("Settings"), [&mainWindow] {
        auto* pane = new ViewControllerSettings(&mainWindow);
        pane->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<QWidget*>(pane);
    });
    settings->setObjectName(QStringLiteral("actionSettings"));
}

} // namespace quenzo::SettingsWindow
