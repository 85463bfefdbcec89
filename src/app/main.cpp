#include "mainwindow/AppDelegate.h"
#include "mainwindow/ViewController.h"
#include "model/UIUtil.h"
#include "platform/QSettingsPreferences.h"
#include "platform/QtMainQueue.h"
#include "platform/cloud/SqliteCloudDatabase.h"
#include "services/DocumentsFolder.h"
#include "services/Services.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenzo"));
    QApplication::setApplicationName(QStringLiteral("Quenzo"));

    quenzo::QSettingsPreferences preferences;
    quenzo::QtMainQueue mainQueue;
    quenzo::Services::setPreferences(&preferences);
    quenzo::Services::setMainQueue(&mainQueue);
    // Declared after the main queue: its worker hands answers to it until shut down.
    const QString dataFolder = quenzo::applicationDataFolder();
    quenzo::SqliteCloudDatabase cloudDatabase(
        dataFolder.isEmpty() ? QString()
                             : dataFolder + u'/' + quenzo::SqliteCloudDatabase::fileName);
    quenzo::Services::setCloudDatabase(&cloudDatabase);

    quenzo::AppDelegate appDelegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [&appDelegate] { appDelegate.applicationWillTerminate(); });
    quenzo::ViewController window;
    window.show();
    appDelegate.applicationDidFinishLaunching();
    const int rc = app.exec();

    mainQueue.shutdown();
    cloudDatabase.shutdown();
    quenzo::Services::setCloudDatabase(nullptr);
    quenzo::uiUtil().releaseSound();
    return rc;
}
