#include "web/WebWindows.h"

#include "mainwindow/ViewController.h"
#include "services/Diagnostics.h"
#include "web/WebEngineBrowserView.h"

#include <QAction>
#include <QCoreApplication>
#include <unistd.h>

namespace quenzo::WebWindows {

void prepareEngine() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // The engine draws through a context shared with the application's; only settable before
    // the application object exists (tests make theirs first).
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        diag(QStringLiteral("Web Engine: sandbox off (running as root)"));
    }
}

void install(ViewController& mainWindow, const QUrl& address) {
    QAction* entry = mainWindow.addWindowEntry(QStringLiteral("Web"), [&mainWindow, address] {
        auto* pane = new ViewControllerEnhancement(new WebEngineBrowserView, &mainWindow, address);
        pane->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<QWidget*>(pane);
    });
    entry->setObjectName(QStringLiteral("actionWeb"));
}

} // namespace quenzo::WebWindows
