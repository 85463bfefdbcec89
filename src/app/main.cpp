#include "common/GuiServices.h"
#include "directory/DirectoryWindows.h"
#include "editor/EditorWindows.h"
#include "mainwindow/AppDelegate.h"
#include "mainwindow/ViewController.h"
#include "model/UIUtil.h"
#include "panes/DestroyWindows.h"
#include "panes/PaneWindows.h"
#include "platform/PortalAppearance.h"
#include "platform/QSettingsPreferences.h"
#include "platform/QtMainQueue.h"
#include "platform/SecretServiceCredentialStore.h"
#include "platform/SingleInstance.h"
#include "platform/cloud/CloudBackend.h"
#include "platform/sms/CurlHttpTransport.h"
#include "platform/sms/CurlLibrary.h"
#include "services/DocumentsFolder.h"
#include "services/Services.h"
#include "sms/SendRunController.h"
#include "sms/SendSMS.h"
#include "sms/SendingWindows.h"
#include "sms/SettingsWindow.h"
#include "web/WebWindows.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    // Before any thread starts, and outliving every transfer.
    const quenzo::CurlLibrary curlLibrary;
    quenzo::WebWindows::prepareEngine();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenzo"));
    QApplication::setApplicationName(QStringLiteral("Quenzo"));

    // One instance per user: a later start asks this one to show itself and exits.
    quenzo::SingleInstance instance(quenzo::SingleInstance::defaultLockPath(),
                                    quenzo::SingleInstance::defaultSocketPath());
    const quenzo::SingleInstance::Role role = instance.start();
    if (role == quenzo::SingleInstance::Role::HandedOver) {
        return 0;
    }
    if (role == quenzo::SingleInstance::Role::Unanswered) {
        QMessageBox::warning(nullptr, QStringLiteral("Quenzo"),
                             QStringLiteral("Quenzo is already running but does not answer. "
                                            "Close it before you start Quenzo again."));
        return 1;
    }

    quenzo::QSettingsPreferences preferences;
    quenzo::SecretServiceCredentialStore credentials;
    quenzo::QtMainQueue mainQueue;
    quenzo::Services::setPreferences(&preferences);
    quenzo::Services::setCredentials(&credentials);
    quenzo::Services::setMainQueue(&mainQueue);
    quenzo::CurlHttpTransport httpTransport;
    quenzo::Services::setHttpTransport(&httpTransport);
    // Reads the desktop's colour scheme once; the main queue must be in place for its changes.
    quenzo::PortalAppearance appearance;
    quenzo::Services::setAppearance(&appearance);
    quenzo::installGuiServices();
    // Declared after the main queue: its worker hands answers to it until shut down.
    const quenzo::CloudBackend cloud = quenzo::CloudBackend::open(quenzo::applicationDataFolder());
    quenzo::Services::setCloudDatabase(cloud.database.get());

    quenzo::AppDelegate appDelegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [&appDelegate] { appDelegate.applicationWillTerminate(); });
    // Outlives every window: a send run goes on when its pane closes.
    quenzo::sms::SendRunController sendRuns(quenzo::sms::sendSMS);
    int rc = 0;
    {
        quenzo::ViewController window;
        quenzo::EditorWindows::install(window);
        quenzo::DirectoryWindows::install(window);
        quenzo::SettingsWindow::install(window);
        quenzo::SendingWindows::install(window, sendRuns);
        quenzo::PaneWindows::install(window);
        quenzo::WebWindows::install(window);
        quenzo::DestroyWindows::install(window);
        window.show();
        QObject::connect(&instance, &quenzo::SingleInstance::activationRequested, &window,
                         [&window] {
                             window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                             window.show();
                             window.raise();
                             window.activateWindow();
                         });
        appDelegate.applicationDidFinishLaunching();
        rc = app.exec();
        // Before the windows and the services go; no message starts after this.
        sendRuns.stopAndJoin();
    }

    // Nothing may run or sound once the application object is gone.
    mainQueue.shutdown();
    cloud.shutdown();
    quenzo::Services::setCloudDatabase(nullptr);
    quenzo::uiUtil().releaseSound();
    quenzo::Services::setAppearance(nullptr);
    quenzo::Services::setMainQueue(nullptr);
    quenzo::Services::setHttpTransport(nullptr);
    quenzo::Services::setCredentials(nullptr);
    quenzo::Services::setPreferences(nullptr);
    return rc;
}
