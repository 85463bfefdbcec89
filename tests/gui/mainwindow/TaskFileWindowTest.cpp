// What the main window leaves in the task file when writing fails, when the file cannot be
// read, when names hold the separators, and when the appearance changes.
#include "MainWindowTest.h"

using namespace quenzo;
using namespace quenzo::test;

namespace {

using TaskFileWindowTest = MainWindowTest;

// The write fails while a folder stands where the file should be; root ignores permissions.
void blockTaskFile(const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
}
void unblockTaskFile(const QString& path) {
    ASSERT_TRUE(QDir(path).removeRecursively());
}

int saveFailures(const ScriptedDialogPresenter& dialogs) {
    int n = 0;
    for (const QString& text : dialogs.texts()) {
        n += text.contains("could not be saved") ? 1 : 0;
    }
    return n;
}

TEST_F(TaskFileWindowTest, AFailedWriteIsReportedOnceAndTheNextChangeRetries) {
    startWithFixture();
    blockTaskFile(taskFilePath());

    clickTask("Quarterly report");
    click("closeButton");
    EXPECT_EQ(saveFailures(dialogs), 1);
    EXPECT_TRUE(window->taskFile().lastWriteFailed());
    // The change stands in the window.
    EXPECT_EQ(model()->index(rowOf("Quarterly report"), TaskTableModel::StatusColumn).data(),
              "Closed");

    clickTask("Plan holidays");
    click("cloneButton");
    EXPECT_EQ(saveFailures(dialogs), 1);

    unblockTaskFile(taskFilePath());
    clickTask("Water plants");
    click("hideButton");
    EXPECT_FALSE(window->taskFile().lastWriteFailed());
    // Every change made while it failed reached the file.
    const QByteArray file = taskFileBytes();
    EXPECT_EQ(file.count('^'), 7);
    EXPECT_EQ(file.count("|Plan holidays|"), 2);
    EXPECT_TRUE(file.contains("|1|2|Closed|High|" + quarterlyKey.toUtf8()));

    // A new failure after a success is reported again.
    blockTaskFile(taskFilePath());
    NotificationCenter::defaultCenter().post(Notification::reload);
    EXPECT_EQ(saveFailures(dialogs), 2);
}

TEST_F(TaskFileWindowTest, AnUndecodableFileIsKeptBesideBeforeTheFirstWrite) {
    const QByteArray original = "12/07/26|Caf\xe9|bad bytes|1.0|1.0|1.0|1.0|12/07/26|0|0|Open|Low^";
    writeTaskFile(original);
    start();
    EXPECT_EQ(model()->rowCount(), 0);
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.contains("quvixlist.txt"));

    tskMgr().addTask({}, QDateTime(QDate(2026, 12, 7), QTime(9, 0)), "New", "", TaskColor{},
                     QDateTime(QDate(2026, 12, 7), QTime(9, 0)), 0, 0, "Open", "Low", false, 9, 0,
                     10, 0, "", "");
    NotificationCenter::defaultCenter().post(Notification::reload);

    const QStringList kept = QDir(documents()).entryList({"quvixlist.txt.unreadable-*"});
    ASSERT_EQ(kept.size(), 1);
    QFile copy(documents() + u'/' + kept.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);
    EXPECT_EQ(taskFileRecords(), 1);
    EXPECT_EQ(dialogs.requests.size(), 1);
}

TEST_F(TaskFileWindowTest, SeparatorsInATextRoundTripAsOneTask) {
    start();
    const QString key =
        tskMgr().addTask({}, QDateTime(QDate(2026, 12, 7), QTime(15, 0)), "Tom | Jerry ^ friends",
                         "a|b", TaskColor{}, QDateTime(QDate(2026, 12, 8), QTime(15, 0)), 0, 0,
                         "Open", "Low", false, 9, 0, 10, 0, "Acme|Corp", "");
    NotificationCenter::defaultCenter().post(Notification::reload);
    EXPECT_EQ(taskFileRecords(), 1);
    EXPECT_EQ(taskFileBytes().count('|'), 19);

    // The next start reads it back whole.
    window.reset();
    tskMgr().removeAll();
    start();
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(column(TaskTableModel::KeyColumn), QStringList({key}));
    EXPECT_EQ(names(), QStringList({"Tom \uFF5C Jerry \uFF3E friends"}));
    EXPECT_EQ(column(TaskTableModel::ClientColumn), QStringList({"Acme\uFF5CCorp"}));
    EXPECT_EQ(column(TaskTableModel::DateColumn), QStringList({"12/7/26"}));
}

QColor rowColour(TaskTableModel* model, int row) {
    return model->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
}

TEST_F(TaskFileWindowTest, AppearanceChangeReadsTheColoursForTheNewAppearance) {
    startWithFixture();
    clickTask("Quarterly report");
    click("closeButton");
    typeSearch("report");

    preferences.setValue(TaskManager::appearanceKey, "Dark");
    NotificationCenter::defaultCenter().post(Notification::appearanceChanged);

    // The hits of the unchanged term, with the colours inverted.
    EXPECT_EQ(names(), QStringList({"Quarterly report"}));
    EXPECT_EQ(window->searchField->text(), "report");
    EXPECT_EQ(rowColour(model(), 0), QColor::fromRgbF(0.0, 0.5, 1.0, 1.0));
    EXPECT_EQ(column(TaskTableModel::StatusColumn), QStringList({"Closed"}));
    EXPECT_EQ(selectionButtons(), allDisabled());

    // Every task is still there, and the file keeps the light colours.
    window->searchField->clear();
    EXPECT_EQ(names().size(), 5);
    NotificationCenter::defaultCenter().post(Notification::reload);
    EXPECT_TRUE(taskFileBytes().contains("|Quarterly report|Numbers for Q1\nand the "
                                         "forecast|1.0|0.5|0.0|1.0|"));
}

TEST_F(TaskFileWindowTest, AppearanceChangeRetriesAFailedWriteBeforeReading) {
    startWithFixture();
    blockTaskFile(taskFilePath());
    clickTask("Quarterly report");
    click("cloneButton");
    ASSERT_TRUE(window->taskFile().lastWriteFailed());

    unblockTaskFile(taskFilePath());
    preferences.setValue(TaskManager::appearanceKey, "Dark");
    NotificationCenter::defaultCenter().post(Notification::appearanceChanged);

    // The clone reached the file first, so reading it back keeps it.
    EXPECT_EQ(taskFileRecords(), 7);
    EXPECT_EQ(names().count("Quarterly report"), 2);
    EXPECT_EQ(rowColour(model(), rowOf("Quarterly report")), QColor::fromRgbF(0.0, 0.5, 1.0, 1.0));
}

TEST_F(TaskFileWindowTest, AppearanceChangeTurnsTheColoursInMemoryWhenTheWriteStillFails) {
    startWithFixture();
    blockTaskFile(taskFilePath());
    clickTask("Quarterly report");
    click("cloneButton");

    preferences.setValue(TaskManager::appearanceKey, "Dark");
    NotificationCenter::defaultCenter().post(Notification::appearanceChanged);

    // Nothing unsaved is lost; the colours are held for the dark appearance.
    EXPECT_EQ(names().count("Quarterly report"), 2);
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (model()->taskAt(row).name == "Quarterly report") {
            EXPECT_EQ(rowColour(model(), row), QColor::fromRgbF(0.0, 0.5, 1.0, 1.0));
        }
    }
    EXPECT_EQ(rowColour(model(), rowOf("Plan holidays")),
              QColor::fromRgbF(1.0 - 0.9, 1.0 - 0.9, 0.5, 1.0));

    // Once the file can be written, it holds the light values again.
    unblockTaskFile(taskFilePath());
    NotificationCenter::defaultCenter().post(Notification::reload);
    const QByteArray file = taskFileBytes();
    EXPECT_EQ(file.count('^'), 7);
    EXPECT_EQ(file.count("|1.0|0.5|0.0|1.0|"), 2);
    EXPECT_TRUE(file.contains("|Plan holidays|Team calendar|0.9|0.9|0.5|1.0|"));
}

} // namespace
