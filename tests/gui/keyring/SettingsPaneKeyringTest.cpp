// The settings pane with the real preferences file and the GNOME Keyring daemon of the private
// test bus: the secret typed into the pane lands in the keyring only.

#include "PrivateBus.h"
#include "QtPrinters.h"
#include "model/TaskManager.h"
#include "platform/QSettingsPreferences.h"
#include "platform/SecretServiceCredentialStore.h"
#include "services/Services.h"
#include "sms/ViewControllerSettings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

// Drives the settings pane as a user would, then checks both places where it could have written.
// The typed secret must come back through a second store object and be absent from the preferences
// file, while the plain field must be in that file. A second pane then shows that the loaded
// secret is masked. Services gets pointers to locals of the test, so they are withdrawn before it
// ends.
const QString account = TaskManager::defaultsKeys::keyTwo;

TEST(SettingsPaneKeyring, SecretGoesToTheKeyringAndComesBackMasked) {
    ASSERT_TRUE(test::onPrivateTestBus());
    QSettingsPreferences preferences;
    SecretServiceCredentialStore store;
    // A secret left by an earlier run could let the read below succeed although the pane had saved
    // nothing.
    ASSERT_TRUE(store.remove(account));
    Services::setPreferences(&preferences);
    Services::setCredentials(&store);

    // The space, separators and quote check that the value survives unchanged. Its digits serve as
    // the search text in the file, since escaping would leave them legible.
    const QString secret = QStringLiteral("kr-5127 & =;\"x");
    {
        ViewControllerSettings pane;
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        QTest::keyClicks(pane.secureID, QStringLiteral("AC77"));
        QTest::keyClicks(pane.passPhrase, secret);
        QTest::mouseClick(pane.findChild<QPushButton*>(QStringLiteral("setSettings")),
                          Qt::LeftButton);
        EXPECT_FALSE(pane.isVisible());
    }

    // A later run reads it from the keyring.
    SecretServiceCredentialStore later;
    const CredentialStore::Lookup found = later.read(account);
    EXPECT_EQ(found.status, CredentialStore::Status::Found);
    EXPECT_EQ(found.secret, secret);

    QFile file(QDir::homePath() + QStringLiteral("/.config/Quenzo/Quenzo.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("AC77")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("5127")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains(account.toUtf8())) << bytes.toStdString();

    {
        ViewControllerSettings pane;
        pane.show();
        // text() gives the real value, whereas displayText() gives only the mask characters.
        EXPECT_EQ(pane.passPhrase->text(), secret);
        EXPECT_EQ(pane.passPhrase->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(pane.passPhrase->displayText().contains(QStringLiteral("5127")));
    }

    EXPECT_TRUE(store.remove(account));
    Services::setCredentials(nullptr);
    Services::setPreferences(nullptr);
}

} // namespace
