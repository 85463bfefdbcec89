#include "model/UIUtil.h"
#include "platform/QSettingsPreferences.h"
#include "platform/QtMainQueue.h"
#include "services/Services.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenzo"));
    QApplication::setApplicationName(QStringLiteral("Quenzo"));

    quenzo::QSettingsPreferences preferences;
    quenzo::QtMainQueue mainQueue;
    quenzo::Services::setPreferences(&preferences);
    quenzo::Services::setMainQueue(&mainQueue);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quenzo"));
    window.show();
    const int rc = app.exec();

    mainQueue.shutdown();
    quenzo::uiUtil().releaseSound();
    return rc;
}
