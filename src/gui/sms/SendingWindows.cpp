/*
 * Registers an entry whose callback supplies the sending pane. The callback holds both arguments
 * by reference, so they have to stay alive as long as the entry can be used.
 */
#include "sms/SendingWindows.h"

#include "mainwindow/ViewController.h"
#include "sms/ViewControllerSending.h"

#include <QAction>

namespace quenzo::SendingWindows {

void install(ViewController& mainWindow, sms::SendRunController& runs) {
    QAction* send =
        mainWindow.addWindowEntry(QStringLiteral("Send Messages"), [&mainWindow, &runs] {
            return static_cast<QWidget*>(ViewControllerSending::showPane(runs, &mainWindow));
        });
    send->setObjectName(QStringLiteral("actionSendMessages"));
}

} // namespace quenzo::SendingWindows
