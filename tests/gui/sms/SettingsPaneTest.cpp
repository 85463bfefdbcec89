/*
 * Works the settings pane through its own widgets and checks what reaches the task manager, the
 * settings file and the credential store. The first test builds a real main window and goes
 * through its menu entry; the others use the SettingsPaneTest fixture, whose open(), type(),
 * toggle() and click() act on the pane. Here field values reach tskMgr() at the click on
 * setSettings, and a pane shown later fills its form from there. The secret takes a separate path
 * into the credential store, so the tests look at the file's bytes and at memoryCredentials.
 */
#include "QtPrinters.h"
#include "SettingsPaneSupport.h"
#include "mainwindow/ViewController.h"
#include "services/NotificationCenter.h"
#include "sms/SettingsWindow.h"

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <limits>

using namespace quenzo;
using quenzo::test::SettingsPaneTest;

namespace {

// The widget that Tab moves to from `w`.
QWidget* nextTabStop(QWidget* w) {
    QWidget* next = w->nextInFocusChain();
    // The focus chain is a ring that also links widgets Tab skips, such as labels, so those
    // without the TabFocus bit are passed over. Coming back to `w` ends the walk; without that
    // check a window with no other tab stop would loop forever.
    while (next != w && !(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();
    }
    return next;
}

// The Windows menu opens one settings pane at its minimum size, with every control named for
// screen readers, each label leading to its field and the fields in the order they are stored.
TEST(SettingsWindow, WindowsMenuOpensOnePane) {
    // The notification center is shared by the whole process, so observers left by an earlier test
    // would still be called here.
    NotificationCenter::defaultCenter().removeAllObservers();
    {
        ViewController window;
        SettingsWindow::install(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        auto* entry = window.findChild<QAction*>(QStringLiteral("actionSettings"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), "Settings");
        // The second trigger must find the pane already open; a second visible pane would make the
        // count below 2.
        entry->trigger();
        entry->trigger();

        QList<ViewControllerSettings*> open;
        for (ViewControllerSettings* pane : window.findChildren<ViewControllerSettings*>()) {
            if (pane->isVisible()) {
                open.append(pane);
            }
        }
        // An assertion that ends the test, because open[0] on an empty list would be out of range.
        ASSERT_EQ(open.size(), 1);
        ViewControllerSettings& pane = *open[0];
        EXPECT_TRUE(pane.isWindow());
        EXPECT_EQ(pane.windowTitle(), "Settings");
        EXPECT_EQ(pane.minimumSize(), QSize(478, 408));

        // The expected Tab order. `names` runs parallel to it by index, so a new field has to go
        // into both lists at the same place.
        const QList<QWidget*> controls{
            pane.secureID,         pane.passPhrase,    pane.sendingPhoneNo,
            pane.messageTitle,     pane.sendSMS,       pane.testPhoneNo,
            pane.overwritePhoneNo, pane.messageFooter, pane.delayMS};
        const QStringList names{"secureID",         "passPhrase",    "sendingPhoneNo",
                                "messageTitle",     "sendSMS",       "testPhoneNo",
                                "overwritePhoneNo", "messageFooter", "delayMS"};
        for (int i = 0; i < controls.size(); ++i) {
            ASSERT_NE(controls[i], nullptr) << names[i].toStdString();
            EXPECT_EQ(controls[i]->objectName(), names[i]);
            // The last control is left out, since what follows it is not in the list. For i = 0,
            // Tab from secureID must reach passPhrase.
            if (i + 1 < controls.size()) {
                EXPECT_EQ(nextTabStop(controls[i]), controls[i + 1]) << names[i].toStdString();
            }
        }
        for (QWidget* w : pane.findChildren<QWidget*>()) {
            if (w->focusPolicy() != Qt::NoFocus) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            }
        }
        for (QLabel* label : pane.findChildren<QLabel*>()) {
            // A label without a buddy returns null, which fails as well, because the loop above
            // has shown that no entry of `controls` is null.
            EXPECT_TRUE(controls.contains(label->buddy())) << label->text().toStdString();
        }
        for (const char* name : {"setSettings", "SendTestMessage", "resetToOriginal"}) {
            auto* b = pane.findChild<QPushButton*>(QLatin1StringView(name));
            ASSERT_NE(b, nullptr) << name;
            EXPECT_FALSE(b->accessibleName().isEmpty()) << name;
        }

        // Closed, it is gone; the entry makes a new one.
        pane.close();
        // No event loop runs here to carry out a deferred delete, so it is forced by hand. From
        // then on `pane` and the pointers in `controls` dangle and must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.findChildren<ViewControllerSettings*>().isEmpty());
        entry->trigger();
        // Counts hidden panes too, so 1 also means that nothing of the closed one is left.
        EXPECT_EQ(window.findChildren<ViewControllerSettings*>().size(), 1);
    }
    NotificationCenter::defaultCenter().removeAllObservers();
}

// Settings that were never stored have to show as empty text, unchecked boxes and a delay of "0",
// not as an empty delay field.
TEST_F(SettingsPaneTest, FreshStoreShowsAnEmptyForm) {
    ViewControllerSettings& p = open();
    for (QLineEdit* field : {p.secureID, p.passPhrase, p.sendingPhoneNo, p.messageTitle,
                             p.testPhoneNo, p.messageFooter}) {
        EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    }
    EXPECT_EQ(p.sendSMS->checkState(), Qt::Unchecked);
    EXPECT_EQ(p.overwritePhoneNo->checkState(), Qt::Unchecked);
    EXPECT_EQ(p.delayMS->text(), "0");
    EXPECT_EQ(p.passPhrase->echoMode(), QLineEdit::Password);
}

// What the user types is stored exactly, the delay as the number it begins with; Save closes the
// window, and the next pane shows what was stored.
TEST_F(SettingsPaneTest, FilledFormIsStoredAndShownAgain) {
    ViewControllerSettings& p = open();
    // The spaces at both ends show that the value is not trimmed on its way to the store.
    type(p.secureID, QStringLiteral(" AC 42 "));
    type(p.passPhrase, QStringLiteral("s3cr=t&1"));
    type(p.sendingPhoneNo, QStringLiteral("+4930111"));
    type(p.messageTitle, QStringLiteral("Your week:"));
    toggle(p.sendSMS);
    type(p.testPhoneNo, QStringLiteral("+49170 222"));
    type(p.messageFooter, QStringLiteral("Thanks | Team"));
    // Leading spaces are skipped and reading stops at the "m", which gives 250.
    type(p.delayMS, QStringLiteral("  250ms"));
    ASSERT_EQ(p.sendSMS->checkState(), Qt::Checked);

    click("setSettings");

    // Reads the pane after Save has closed it, so the object must outlive the click.
    EXPECT_FALSE(p.isVisible());
    const TaskManager& m = tskMgr();
    EXPECT_EQ(m.getTwilioSID(), " AC 42 ");
    EXPECT_EQ(m.getTwilioSecret(), "s3cr=t&1");
    EXPECT_EQ(m.getTwilioSendingPhoneNo(), "+4930111");
    EXPECT_EQ(m.getMessageTitle(), "Your week:");
    EXPECT_TRUE(m.getNotification());
    EXPECT_EQ(m.getTestPhoneNo(), "+49170 222");
    // This box was left alone while sendSMS was switched on, so the two flags differ and a mix-up
    // between them would show.
    EXPECT_FALSE(m.getOverwrite());
    EXPECT_EQ(m.getMessageFooter(), "Thanks | Team");
    EXPECT_EQ(m.getDelay(), 250);
    EXPECT_TRUE(dialogs.requests.isEmpty());

    ViewControllerSettings& again = open();
    EXPECT_EQ(again.secureID->text(), " AC 42 ");
    EXPECT_EQ(again.passPhrase->text(), "s3cr=t&1");
    EXPECT_EQ(again.sendingPhoneNo->text(), "+4930111");
    EXPECT_EQ(again.messageTitle->text(), "Your week:");
    EXPECT_EQ(again.sendSMS->checkState(), Qt::Checked);
    EXPECT_EQ(again.testPhoneNo->text(), "+49170 222");
    EXPECT_EQ(again.overwritePhoneNo->checkState(), Qt::Unchecked);
    EXPECT_EQ(again.messageFooter->text(), "Thanks | Team");
    // The field shows the stored number, not the text typed before.
    EXPECT_EQ(again.delayMS->text(), "250");

    // The other way round, and a delay beyond 32 bits.
    toggle(again.sendSMS);
    toggle(again.overwritePhoneNo);
    // The number lies below the 32-bit minimum of -2147483648, so it has to be clamped to that
    // limit; a plain cut to 32 bits would give some other value.
    type(again.delayMS, QStringLiteral("-99999999999"));
    click("setSettings");
    EXPECT_FALSE(tskMgr().getNotification());
    EXPECT_TRUE(tskMgr().getOverwrite());
    EXPECT_EQ(tskMgr().getDelay(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(open().delayMS->text(), "-2147483648");
}

// A box left in the mixed state counts as off.
TEST_F(SettingsPaneTest, MixedBoxesStoreOff) {
    // Both flags start as true, so the false values at the end can only come from Save.
    tskMgr().setNotification(true);
    tskMgr().setOverwrite(true);
    ViewControllerSettings& p = open();
    // isChecked() is true for a mixed box in Qt, so storing off depends on comparing the state
    // with Qt::Checked.
    p.sendSMS->setCheckState(Qt::PartiallyChecked);
    p.overwritePhoneNo->setCheckState(Qt::PartiallyChecked);
    click("setSettings");
    EXPECT_FALSE(tskMgr().getNotification());
    EXPECT_FALSE(tskMgr().getOverwrite());
}

// Reset only clears the form: closing stores nothing and the next showing brings the stored
// settings back; Save after a reset stores the empty form.
TEST_F(SettingsPaneTest, ResetClearsTheFormOnly) {
    TaskManager& m = tskMgr();
    // Each setting gets a value that is neither empty, zero nor false, so a field that reset
    // missed would be noticed.
    ASSERT_TRUE(m.setTwilioSecret(QStringLiteral("kept")));
    m.setTwilioSID(QStringLiteral("AC1"));
    m.setTwilioSendingPhoneNo(QStringLiteral("+1"));
    m.setNotification(true);
    m.setMessageTitle(QStringLiteral("T"));
    m.setTestOhoneNo(QStringLiteral("+2"));
    m.setOverwrite(true);
    m.setMessageFooter(QStringLiteral("F"));
    m.setDelay(75);
    // Taken after the last store and before the pane opens, so any write by opening, typing,
    // resetting or closing would change the bytes.
    const QByteArray before = test::settingsFileBytes();

    ViewControllerSettings& p = open();
    // Differs from the stored "T", so the refill further down can be told from text left in the
    // field.
    type(p.messageTitle, QStringLiteral("typed, never saved"));
    click("resetToOriginal");
    for (QLineEdit* field : {p.secureID, p.passPhrase, p.sendingPhoneNo, p.messageTitle,
                             p.testPhoneNo, p.messageFooter}) {
        EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    }
    EXPECT_FALSE(p.sendSMS->isChecked());
    EXPECT_FALSE(p.overwritePhoneNo->isChecked());
    EXPECT_EQ(p.delayMS->text(), "0");

    p.close();
    EXPECT_EQ(test::settingsFileBytes(), before);
    // The secret is not in the settings file, so the byte comparison says nothing about it and it
    // needs its own check.
    EXPECT_EQ(m.getTwilioSecret(), "kept");

    // The same window shown again refills its form from the store.
    p.show();
    EXPECT_EQ(p.secureID->text(), "AC1");
    EXPECT_EQ(p.passPhrase->text(), "kept");
    EXPECT_EQ(p.messageTitle->text(), "T");
    EXPECT_TRUE(p.sendSMS->isChecked());
    EXPECT_TRUE(p.overwritePhoneNo->isChecked());
    EXPECT_EQ(p.delayMS->text(), "75");

    click("resetToOriginal");
    click("setSettings");
    EXPECT_EQ(m.getTwilioSID(), "");
    EXPECT_EQ(m.getTwilioSecret(), "");
    // Saving an empty secret removes the entry from the credential store; an entry with empty text
    // would not give NotFound.
    EXPECT_EQ(memoryCredentials.read(TaskManager::defaultsKeys::keyTwo).status,
              CredentialStore::Status::NotFound);
    EXPECT_EQ(m.getTwilioSendingPhoneNo(), "");
    EXPECT_FALSE(m.getNotification());
    EXPECT_EQ(m.getMessageTitle(), "");
    EXPECT_EQ(m.getTestPhoneNo(), "");
    EXPECT_FALSE(m.getOverwrite());
    EXPECT_EQ(m.getMessageFooter(), "");
    EXPECT_EQ(m.getDelay(), 0);
}

// The secret shows only as mask characters and goes to the credential store alone.
TEST_F(SettingsPaneTest, SecretIsMaskedAndKeptOutOfTheSettingsFile) {
    const QString secret = QStringLiteral("tok-8841-zz");
    ASSERT_TRUE(tskMgr().setTwilioSecret(secret));
    ViewControllerSettings& p = open();
    EXPECT_EQ(p.passPhrase->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p.passPhrase->text(), secret);
    // text() returns the real secret, while displayText() is what is drawn on screen. The digits
    // in the middle serve as the search mark.
    EXPECT_FALSE(p.passPhrase->displayText().contains(QStringLiteral("8841")));
    // One mask character stands for each character of the secret, 11 here.
    EXPECT_EQ(p.passPhrase->displayText().size(), secret.size());

    type(p.passPhrase, QStringLiteral("new-7730-tok"));
    EXPECT_FALSE(p.passPhrase->displayText().contains(QStringLiteral("7730")));
    type(p.secureID, QStringLiteral("AC9"));
    click("setSettings");

    EXPECT_EQ(memoryCredentials.read(TaskManager::defaultsKeys::keyTwo).secret, "new-7730-tok");
    const QByteArray file = test::settingsFileBytes();
    // Shows that the save did reach this file; without it the two absence checks below would also
    // pass on an empty file.
    EXPECT_TRUE(file.contains("AC9")) << file.toStdString();
    EXPECT_FALSE(file.contains("7730")) << file.toStdString();
    EXPECT_FALSE(file.contains("8841")) << file.toStdString();
    // Asks for the key itself, which would also find a secret stored in an encoded form that the
    // byte search misses.
    EXPECT_FALSE(QSettings().contains(TaskManager::defaultsKeys::keyTwo));
}

} // namespace
