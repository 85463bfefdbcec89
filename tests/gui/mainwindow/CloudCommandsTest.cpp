// Push, pull and delete against the SQLite cloud store, its worker thread and the Qt main queue.
#include "MainWindowTest.h"
#include "platform/QtMainQueue.h"
#include "platform/cloud/SqliteCloudDatabase.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <future>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// Runs the cloud commands from the window's buttons to the SQLite store and back, with the answers
// returning to the GUI through the event loop. Each test chooses a working or an unopenable store
// before the window starts, clicks, and then waits for a recorded dialog, the status line or the
// store's content. The store is also queried directly, so that a test need not trust what the
// window reports. The fixture owns the queue and the store, and Services holds only pointers to
// them.
class CloudCommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Services::setMainQueue(&mainQueue);
    }
    void TearDown() override {
        // The window goes first, while the queue and the store still exist. Both are then shut
        // down before Services drops its pointers to them.
        window.reset();
        mainQueue.shutdown();
        if (store) {
            store->shutdown();
        }
        Services::setCloudDatabase(nullptr);
        Services::setMainQueue(nullptr);
        MainWindowTest::TearDown();
    }

    // A working store in a file of its own, or one that cannot open (a folder at its path).
    void useStore(bool working = true) {
        // SQLite cannot open a folder as a database file, so the folder's own path gives a real
        // failure without a mock.
        store = std::make_unique<SqliteCloudDatabase>(working ? dir.filePath("cloud.sqlite")
                                                              : dir.path());
        Services::setCloudDatabase(store.get());
    }

    // The keys of the task records in the store, asked on its own thread.
    QStringList cloudKeys() {
        // A std::promise cannot be copied, so sharing it keeps the callback copyable. It also
        // keeps the promise alive if the answer comes after the wait below has run out.
        auto promise = std::make_shared<std::promise<QStringList>>();
        auto answer = promise->get_future();
        store->performQuery(CloudDatabaseScope::privateScope,
                            CloudQuery{"Task", CloudPredicate::truePredicate()}, std::nullopt,
                            [promise](QList<CloudRecord> records, std::optional<CloudError>) {
                                QStringList keys;
                                for (const CloudRecord& r : records) {
                                    if (const CloudValue* v = r.value("key")) {
                                        keys << std::get<QString>(*v);
                                    }
                                }
                                // Sorted, so that callers can compare whole lists without relying
                                // on the order of the query.
                                keys.sort();
                                promise->set_value(keys);
                            });
        // This blocks the calling thread without running its event loop, so the callback must run
        // on the store's thread. After a timeout the check fails, but get() below still waits
        // without a limit.
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return answer.get();
    }

    // The count runs over the whole test: a pull asks first and reports second, so its outcome is
    // awaited with n = 2.
    bool waitForDialogs(qsizetype n) {
        return QTest::qWaitFor([&] { return dialogs.requests.size() >= n; }, 10000);
    }

    QAction* action(const char* name) { return window->findChild<QAction*>(name); }
    void clickTool(const char* name) {
        auto* tool = window->findChild<QWidget*>(name);
        ASSERT_NE(tool, nullptr) << name;
        QTest::mouseClick(tool, Qt::LeftButton);
    }

    QTemporaryDir dir;
    QtMainQueue mainQueue;
    std::unique_ptr<SqliteCloudDatabase> store;
};

TEST_F(CloudCommandsTest, PushSendsEveryTaskAndReportsTheOutcome) {
    useStore();
    startWithFixture();
    clickTool("pushButton");
    // In flight: neither push nor pull can start again.
    EXPECT_FALSE(action("actionPush")->isEnabled());
    EXPECT_FALSE(action("actionPull")->isEnabled());
    EXPECT_TRUE(dialogs.requests.empty());

    ASSERT_TRUE(waitForDialogs(1));
    EXPECT_EQ(dialogs.texts(), QStringList({"Sync to iCloud succesfully!"}));
    EXPECT_TRUE(action("actionPush")->isEnabled());
    EXPECT_TRUE(action("actionPull")->isEnabled());
    QStringList keys;
    for (const task& t : tskMgr().tasks) {
        keys << t.key;
    }
    keys.sort();
    EXPECT_EQ(cloudKeys(), keys);
}

TEST_F(CloudCommandsTest, APushThatFailsSaysSo) {
    useStore(false);
    startWithFixture();
    clickTool("pushButton");
    ASSERT_TRUE(waitForDialogs(1));
    EXPECT_EQ(dialogs.texts(), QStringList({"Error sync to iCloud!"}));
    // The failure shows twice: the dialog names the command that failed, the status line gives the
    // cause.
    EXPECT_EQ(window->statusMessageLabel->text(), "-iCloud:Cannot Login (Unknown)-");
    EXPECT_TRUE(action("actionPush")->isEnabled());
}

TEST_F(CloudCommandsTest, PullMergesTheCloudTasksAfterAPauseThatKeepsTheWindowAlive) {
    useStore();
    // Another desk pushed one task.
    {
        TaskManager other;
        other.addTask("A5B0D7A2-0000-4000-8000-000000000001",
                      QDateTime(QDate(2024, 2, 20), QTime(9, 0)), "From the cloud", "pulled",
                      TaskColor::rgba(0.5, 0.5, 0.5, 1.0),
                      QDateTime(QDate(2024, 2, 21), QTime(9, 0)), 0, 0, "Open", "Low", false, 11,
                      15, 12, 45, "Zeta", "Zoe");
        // The optional tells "not answered yet" from "answered with false", so the wait ends on a
        // failure too and the next check reports it.
        std::optional<bool> pushed;
        other.syncToCloudFromLocal([&](bool ok) { pushed = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.has_value(); }, 10000));
        ASSERT_TRUE(*pushed);
    }
    startWithFixture();

    // The answer is set before the click, because the question is asked while the click is being
    // handled.
    dialogs.press("Yes");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // With a tick every 100 ms, a pause that blocked the thread would leave the count near zero.
    ticker.start(100);
    QElapsedTimer elapsed;
    elapsed.start();
    clickTool("pullButton");
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].question, "Do you want to update from the iCloud?");
    EXPECT_EQ(dialogs.requests[0].text,
              "Your eventual changes on existing tasks will be overwritten. For security reasons, "
              "the extra tasks you may have saved locally vs what is saved in the Cloud will not "
              "be deleted. Please delete these manually as needed.");
    EXPECT_FALSE(action("actionPull")->isEnabled());

    ASSERT_TRUE(waitForDialogs(2));
    EXPECT_GE(elapsed.elapsed(), ViewController::pullPauseMs);
    // The event loop ran during the pause.
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(dialogs.requests[1].text, "Sync from iCloud succesfully!");
    EXPECT_TRUE(action("actionPull")->isEnabled());

    EXPECT_TRUE(names().contains("From the cloud"));
    EXPECT_EQ(window->statusMessageLabel->text(), "-iCloud:Update Complete!-");
    EXPECT_TRUE(taskFileBytes().contains("|From the cloud|pulled|"));
    // The six records of the fixture and the pulled one: the merge adds to the local tasks and
    // does not replace them.
    EXPECT_EQ(taskFileRecords(), 7);
}

TEST_F(CloudCommandsTest, PullAnsweredNoAsksTheCloudNothing) {
    // The store need not work here, since a No has to end the command before the cloud is asked.
    useStore(false);
    startWithFixture();
    dialogs.press("No");
    clickTool("pullButton");
    QTest::qWait(50);
    EXPECT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(window->statusMessageLabel->text().isEmpty());
    EXPECT_TRUE(action("actionPull")->isEnabled());
}

TEST_F(CloudCommandsTest, APullThatFailsSaysSo) {
    useStore(false);
    startWithFixture();
    dialogs.press("Yes");
    clickTool("pullButton");
    ASSERT_TRUE(waitForDialogs(2));
    EXPECT_EQ(dialogs.requests[1].text, "Error sync from iCloud!");
    // The five tasks of the opening view are still there after the failed pull.
    EXPECT_EQ(names().size(), 5);
}

TEST_F(CloudCommandsTest, DeleteRemovesTheCloudRecordToo) {
    useStore();
    startWithFixture();
    clickTool("pushButton");
    ASSERT_TRUE(waitForDialogs(1));

    clickTask("Quarterly report");
    dialogs.press("Yes");
    click("deleteButton");
    EXPECT_EQ(rowOf("Quarterly report"), -1);
    // The row goes at once, but the cloud record goes later, so the store is polled. Each poll
    // blocks until the store has answered, and qWaitFor runs the event loop between polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloudKeys().contains(quarterlyKey); }, 10000));
    // Six tasks were pushed, including the hidden one that the opening view leaves out, so five
    // remain.
    EXPECT_EQ(cloudKeys().size(), 5);
    // A failure mark would arrive through the event loop, so it gets a little more time to show
    // up.
    QTest::qWait(50);
    EXPECT_NE(window->statusMessageLabel->text(), "-iCloud:Delete Failed-");
}

TEST_F(CloudCommandsTest, AFailedCloudDeleteLeavesItsMarkInTheStatusLine) {
    useStore(false);
    startWithFixture();
    clickTask("Quarterly report");
    dialogs.press("Yes");
    click("deleteButton");

    // The local removal stands.
    EXPECT_EQ(rowOf("Quarterly report"), -1);
    EXPECT_FALSE(taskFileBytes().contains(quarterlyKey.toUtf8()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->statusMessageLabel->text() == "-iCloud:Delete Failed-"; }, 10000));
    // The one dialog is the confirmation; the failed cloud delete is told in the status line
    // alone.
    EXPECT_EQ(dialogs.requests.size(), 1);
}

} // namespace
