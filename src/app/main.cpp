#include "common/GuiServices.h"
#include "model/UIUtil.h"
#include "platform/PortalAppearance.h"
#include "platform/QSettingsPreferences.h"
#include "platform/QtMainQueue.h"
#include "platform/SecretServiceCredentialStore.h"
#include "services/Services.h"

#include <QApplication>
#include <QMainWindow>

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

    int rc = 0;
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Quenzo"));
        window.show();
        rc = app.exec();
    }

    // Nothing may run or sound once the application object is gone.
    mainQueue.shutdown();
    quenzo::uiUtil().releaseSound();
    quenzo::Services::setAppearance(nullptr);
    quenzo::Services::setMainQueue(nullptr);
    quenzo::Services::setCredentials(nullptr);
    quenzo::Services::setPreferences(nullptr);
    return rc;
}
