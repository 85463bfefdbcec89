// The eight preference settings in the real QSettings file, read back by a new store object and
// a new task manager as the next run of the application would.

#include "model/TaskManager.h"
#include "platform/QSettingsPreferences.h"
#include "services/Services.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace quenzo;

namespace {

// The file of this test's HOME, read directly.
QSettings onDisk() {
    // The path is written out, so a store saving under another organisation or application name is
    // noticed. QSettings cannot be copied; this return works because the object is built directly
    // in the caller.
    return QSettings(QDir::homePath() + QStringLiteral("/.config/Quenzo/Quenzo.conf"),
                     QSettings::IniFormat);
}

// Tests write through tskMgr() and the first store, then call restart() and read through the
// second. The manager pointer is null until restart() has run.
class SettingsFile : public testing::Test {
protected:
    void SetUp() override { Services::setPreferences(&preferences); }
    void TearDown() override { Services::setPreferences(nullptr); }

    // The next run: a new store object and a new task manager.
    void restart() {
        // The store is swapped first, so whatever the new manager reads, even while it is
        // constructed, comes from the second store object.
        Services::setPreferences(&next);
        manager = std::make_unique<TaskManager>();
    }

    QSettingsPreferences preferences;
    // Constructed together with the fixture, before the test body writes anything, so it also has
    // to deliver values saved after its own creation.
    QSettingsPreferences next;
    std::unique_ptr<TaskManager> manager;
};

TEST_F(SettingsFile, FreshAccountReadsEmptyOffAndZero) {
    restart();
    EXPECT_EQ(manager->getTwilioSID(), "");
    EXPECT_EQ(manager->getTwilioSendingPhoneNo(), "");
    EXPECT_EQ(manager->getMessageTitle(), "");
    EXPECT_EQ(manager->getMessageFooter(), "");
    EXPECT_EQ(manager->getTestPhoneNo(), "");
    EXPECT_FALSE(manager->getNotification());
    EXPECT_FALSE(manager->getOverwrite());
    EXPECT_EQ(manager->getDelay(), 0);
    // Reading defaults must not create the file. This only holds with a HOME in which no earlier
    // test has saved a setting.
    EXPECT_FALSE(QFileInfo::exists(onDisk().fileName()));
}

TEST_F(SettingsFile, EverySettingSurvivesANewRun) {
    tskMgr().setTwilioSID(QStringLiteral("AC0123456789"));
    tskMgr().setTwilioSendingPhoneNo(QStringLiteral("+4930123456"));
    tskMgr().setNotification(true);
    tskMgr().setMessageTitle(QStringLiteral("Schedule for Monday"));
    tskMgr().setOverwrite(true);
    tskMgr().setTestOhoneNo(QStringLiteral("+49170 555"));
    // A line break, an equals sign, a semicolon and quotes all have a meaning in an INI file, so
    // they come back intact only if they are escaped on writing.
    tskMgr().setMessageFooter(QStringLiteral("Thanks,\nthe team = ; \"quoted\""));
    tskMgr().setDelay(1500);

    restart();

    EXPECT_EQ(manager->getTwilioSID(), "AC0123456789");
    EXPECT_EQ(manager->getTwilioSendingPhoneNo(), "+4930123456");
    EXPECT_TRUE(manager->getNotification());
    EXPECT_EQ(manager->getMessageTitle(), "Schedule for Monday");
    EXPECT_TRUE(manager->getOverwrite());
    EXPECT_EQ(manager->getTestPhoneNo(), "+49170 555");
    EXPECT_EQ(manager->getMessageFooter(), "Thanks,\nthe team = ; \"quoted\"");
    EXPECT_EQ(manager->getDelay(), 1500);

    // Under the exact names, in the file of the organisation and application "Quenzo".
    QSettings file = onDisk();
    // The key has one "l" here and two in the names below. Both spellings are part of the stored
    // format: changing one would leave values from earlier runs unread.
    EXPECT_EQ(file.value(QStringLiteral("twilioSID")).toString(), "AC0123456789");
    EXPECT_EQ(file.value(QStringLiteral("twillioSendingPhoneNo")).toString(), "+4930123456");
    EXPECT_EQ(file.value(QStringLiteral("twillioNotifications")).toBool(), true);
    EXPECT_EQ(file.value(QStringLiteral("twillioOverwrite")).toBool(), true);
    EXPECT_EQ(file.value(QStringLiteral("twillioTestPhoneNo")).toString(), "+49170 555");
    EXPECT_EQ(file.value(QStringLiteral("twillioDelay")).toLongLong(), 1500);
    EXPECT_FALSE(file.contains(QStringLiteral("twillioSecret")));
}

TEST_F(SettingsFile, SwitchesTurnedOffAgainReadOff) {
    // Switched on first, so that switching off has to replace a stored true. A switch that was
    // never set would read as off anyway.
    tskMgr().setNotification(true);
    tskMgr().setOverwrite(true);
    tskMgr().setNotification(false);
    tskMgr().setOverwrite(false);

    restart();

    EXPECT_FALSE(manager->getNotification());
    EXPECT_FALSE(manager->getOverwrite());
    // The key is still there, so off is saved as a value and not by deleting the entry.
    EXPECT_TRUE(onDisk().contains(QStringLiteral("twillioOverwrite")));
}

TEST_F(SettingsFile, EmptyTitleIsStoredNotRemoved) {
    tskMgr().setMessageTitle(QStringLiteral("Old title"));
    tskMgr().setMessageTitle(QString());

    restart();

    EXPECT_EQ(manager->getMessageTitle(), "");
    QSettings file = onDisk();
    // A missing title reads as an empty string too; only the key's presence tells a stored empty
    // title from a removed one.
    EXPECT_TRUE(file.contains(QStringLiteral("twillioMessageTitle")));
    EXPECT_EQ(file.value(QStringLiteral("twillioMessageTitle")).toString(), "");
}

TEST_F(SettingsFile, NamesAreCaseSensitive) {
    {
        // The inner block ends this object's life before the restart, and its destructor writes
        // pending changes to the file.
        QSettings file = onDisk();
        file.setValue(QStringLiteral("TwilioSID"), QStringLiteral("capital first letter"));
        file.setValue(QStringLiteral("twilioSid"), QStringLiteral("capital last letters"));
        file.setValue(QStringLiteral("TWILLIODELAY"), 99);
    }

    restart();

    EXPECT_EQ(manager->getTwilioSID(), "");
    // If key names were matched without regard to case, the 99 stored above would show up here.
    EXPECT_EQ(manager->getDelay(), 0);
    manager->setTwilioSID(QStringLiteral("right"));
    // Saving under the exact name must leave the similarly spelled key untouched.
    EXPECT_EQ(onDisk().value(QStringLiteral("TwilioSID")).toString(), "capital first letter");
}

// The gateway client reads settings on its sending thread while the settings pane saves.
TEST_F(SettingsFile, ReadsFromOtherThreadsWhileTheMainThreadWrites) {
    tskMgr().setDelay(1000);
    std::atomic<int> wrong{0};
    std::vector<QThread*> readers;
    for (int t = 0; t < 3; ++t) {
        readers.push_back(QThread::create([&wrong] {
            for (int i = 0; i < 200; ++i) {
                const qint64 d = tskMgr().getDelay();
                // The writer alternates between 1500 and 1000, starting with 1500. Anything else,
                // such as the 0 of a missing key, means a reader caught a half-finished save.
                if (d != 1000 && d != 1500) {
                    ++wrong;
                }
            }
        }));
        readers.back()->start();
    }
    for (int i = 0; i < 200; ++i) {
        tskMgr().setDelay(i % 2 ? 1000 : 1500);
    }
    for (QThread* reader : readers) {
        // Joined here because the readers use the local counter and the store that TearDown takes
        // out of Services.
        reader->wait();
        delete reader;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
