#pragma once

#include "ScriptedDialogPresenter.h"
#include "model/TaskManager.h"
#include "platform/QSettingsPreferences.h"
#include "services/MemoryCredentialStore.h"
#include "services/Services.h"
#include "sms/ViewControllerSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace quenzo::test {

// What the settings file of this test's HOME holds, as bytes.
inline QByteArray settingsFileBytes() {
    QFile file(QDir::homePath() + QStringLiteral("/.config/Quenzo/Quenzo.conf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The real preferences file of the test's HOME, a credential store the test chooses and a
// scripted dialog presenter; `open` shows a settings pane as the main window's entry would.
class SettingsPaneTest : public testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&preferences);
        Services::setCredentials(credentials);
    }
    void TearDown() override {
        pane.reset();
        Services::setCredentials(nullptr);
        Services::setPreferences(nullptr);
    }

    ViewControllerSettings& open() {
        pane = std::make_unique<ViewControllerSettings>();
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        return *pane;
    }

    QPushButton* button(const char* name) const {
        auto* b = pane->findChild<QPushButton*>(QLatin1StringView(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Replaces a field's text by typing, as a user does.
    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    static void toggle(QCheckBox* box) { QTest::keyClick(box, Qt::Key_Space); }

    QSettingsPreferences preferences;
    MemoryCredentialStore memoryCredentials;
    CredentialStore* credentials = &memoryCredentials;
    ScriptedDialogPresenter dialogs;
    std::unique_ptr<ViewControllerSettings> pane;
};

} // namespace quenzo::test
