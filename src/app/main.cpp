#include "common/GuiServices.h"
#include "directory/DirectoryWindows.h"
#include "editor/EditorWindows.h"
#include "mainwindow/AppDelegate.h"
#include "mainwindow/ViewController.h"
#include "model/UIUtil.h"
#include "platform/PortalAppearance.h"
#include "platform/QSettingsPreferences.h"
#include "platform/QtMainQueue.h"
#include "platform/SecretServiceCredentialStore.h"
#include "platform/cloud/CloudBackend.h"
#include "services/DocumentsFolder.h"
#include "services/Services.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenzo"));
    QApplication::setApplicationName(QStringLiteral("Quenzo"));

    quenzo::QSettingsPreferences preferences;
    quenzo::SecretServiceCredentialStore credentials;
    quenzo::QtMainQueue mainQueue;
    quenzo::Services::setPreferences(&preferences);
    quenzo::Services::setCredentials(&credentials);
    quenzo::Services::setMainQueue(&mainQueue);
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
    int rc = 0;
    {
        quenzo::ViewController window;
        quenzo::EditorWindows::install(window);
        quenzo::DirectoryWindows::install(window);
        window.show();
        appDelegate.applicationDidFinishLaunching();
        rc = app.exec();
    }

    // Nothing may run or sound once the application object is gone.
    mainQueue.shutdown();
    cloud.shutdown();
    quenzo::Services::setCloudDatabase(nullptr);
    quenzo::uiUtil().releaseSound();
    quenzo::Services::setAppearance(nullptr);
    quenzo::Services::setMainQueue(nullptr);
    quenzo::Services::setCredentials(nullptr);
    quenzo::Services::setPreferences(nullptr);
    return rc;
}
