// The cloud operations on real threads: the store's worker answers (the SQLite store's, or the
// server store's against the test server), the Qt main queue hands the answers to this thread.
#include "StoreAnswers.h"
#include "TestServer.h"
#include "model/TaskManager.h"
#include "platform/QtMainQueue.h"
#include "platform/cloud/PostgresCloudDatabase.h"
#include "platform/cloud/SqliteCloudDatabase.h"
#include "services/MemoryPreferences.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"
#include "taskfile/TaskFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// Pushes, pulls and deletes tasks through a real store and checks the tasks, messages and
// notifications that result. The base fixture puts a store, a main queue and preferences in the
// process-wide Services slots; a TaskManager is handed no store, so the one installed at that
// moment is the one it works with. run() starts an operation and turns this thread's event loop
// until the completion arrives through the main queue. Observers and completions add to offMain,
// which tests compare with zero. The derived fixtures replace the SQLite store with server stores
// opened on a TestDatabase.
class CloudSync : public ::testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&preferences);
        Services::setMainQueue(&mainQueue);
        Services::setCloudDatabase(&store);
        // The centre is shared by the whole process, so observers left from another test would be
        // called here too.
        NotificationCenter::defaultCenter().removeAllObservers();
        for (const QString& name : {Notification::reload, Notification::update}) {
            NotificationCenter::defaultCenter().addObserver(name, nullptr, [this, name] {
                posts << name;
                // The comparison adds 0 or 1, so offMain counts the notifications that arrived on
                // a thread other than the application's.
                offMain += QThread::currentThread() != QCoreApplication::instance()->thread();
            });
        }
    }
    void TearDown() override {
        // As at exit: no more hand-offs, then the worker stops.
        mainQueue.shutdown();
        store.shutdown();
        // The slots were given addresses of this fixture's members, so they are cleared before
        // those members are destroyed.
        Services::setCloudDatabase(nullptr);
        Services::setMainQueue(nullptr);
        Services::setPreferences(nullptr);
        // The observers capture `this`; a post after the fixture is gone would write through a
        // dead pointer.
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    // Runs `operation` and the event loop until its completion has run; gives the outcome.
    bool run(const std::function<bool(std::function<void(bool)>)>& operation) {
        QEventLoop loop;
        // Stays empty until the completion runs, which keeps "not finished" apart from "finished
        // with false".
        std::optional<bool> outcome;
        // The bool that the operation returns at once is ignored; the result is what its
        // completion reports.
        operation([&](bool ok) {
            outcome = ok;
            offMain += QThread::currentThread() != QCoreApplication::instance()->thread();
            loop.quit();
        });
        // Bounds the wait, so a lost completion becomes a failed expectation and not a hung test.
        // With the loop as its context, the timer cannot fire into a destroyed loop.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // A completion that already ran inside operation() called quit() before the loop started,
        // where it has no effect; exec() would then sit until the timer.
        if (!outcome) {
            loop.exec();
        }
        EXPECT_TRUE(outcome) << "no completion within 10 s";
        // A timeout also gives false, but the expectation above has failed by then, so a test that
        // expects false does not pass by accident.
        return outcome.value_or(false);
    }

    // Dates, hours and labels are fixed and mostly non-zero, so a field lost on the way shows up
    // in a comparison; tests vary the name, colour and hidden flag.
    static void addTask(TaskManager& m, const QString& name, TaskColor color, bool hidden) {
        m.addTask({}, QDateTime(QDate(2024, 5, 2), QTime(8, 0)), name, "desc " + name, color,
                  QDateTime(QDate(2024, 5, 9), QTime(18, 0)), 0, 2, "Open", "High", hidden, 8, 30,
                  16, 45, "Client", "Member");
    }

    // Declared before the store, whose path is built from it. Members are destroyed in reverse, so
    // the store is gone before its folder is removed.
    QTemporaryDir dir;
    MemoryPreferences preferences;
    QtMainQueue mainQueue;
    SqliteCloudDatabase store{dir.filePath("cloud.sqlite")};
    QStringList posts;
    int offMain = 0;
};

} // namespace

// Two managers over the same store play two machines: one pushes, the other pulls, edits and
// pushes back, then the first pulls and deletes.
TEST_F(CloudSync, PushPullEditAndDeleteRoundTrip) {
    TaskManager desk;
    addTask(desk, "plan", TaskColor::rgba(0.2, 0.5, 0.9, 0.4), false);
    addTask(desk, "build", TaskColor{}, true);
    addTask(desk, "ship", TaskColor::rgba(1.0, 0.0, 0.0, 1.0), false);

    EXPECT_TRUE(run([&](auto done) { return desk.syncToCloudFromLocal(done); }));
    // Asks the store directly, so the count does not rest on what the manager believes it pushed.
    EXPECT_EQ(queryNow(store, CloudQuery{"Task", CloudPredicate::truePredicate()}).value.size(), 3);

    // Another machine, in the dark appearance, pulls the records.
    preferences.setValue(TaskManager::appearanceKey, QStringLiteral("Dark"));
    TaskManager laptop;
    EXPECT_TRUE(run([&](auto done) { return laptop.syncToLocalFromCloud(done); }));
    ASSERT_EQ(laptop.tasks.size(), 3);
    // Comparing by index also requires the pull to keep the order in which the tasks were pushed.
    for (qsizetype i = 0; i < 3; ++i) {
        const task& a = desk.tasks[i];
        const task& b = laptop.tasks[i];
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(b.key, a.key);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.date, a.date);
        EXPECT_EQ(b.due, a.due);
        EXPECT_EQ(b.hidden, a.hidden);
        // The same light colour, up to the rounding of inverting twice.
        const TaskColor light = b.color.stored(true);
        const TaskColor expected = a.color.stored(false);
        // In doubles, 1 - (1 - 0.2) is 0.19999999999999996, so an exact comparison of a channel
        // inverted twice could fail.
        EXPECT_NEAR(light.red, expected.red, 1e-12);
        EXPECT_NEAR(light.green, expected.green, 1e-12);
        EXPECT_NEAR(light.blue, expected.blue, 1e-12);
        // Inverting leaves alpha alone, so it has to come back exactly.
        EXPECT_EQ(light.alpha, expected.alpha);
    }
    EXPECT_EQ(laptop.lastMessage, "-iCloud:Update Complete!-");

    // An edit on the laptop goes back in place: still three records.
    laptop.selected = 1;
    laptop.editSelectedTask(laptop.tasks[1].date, "build again", "d", laptop.tasks[1].color,
                            laptop.tasks[1].due, 1, 0, "Closed", "Low", 9, 0, 10, 0, "C", "M");
    EXPECT_TRUE(run([&](auto done) { return laptop.syncToCloudFromLocal(done); }));
    // Both managers read the same preferences object, so the appearance must be switched back
    // before the desk pulls.
    preferences.setValue(TaskManager::appearanceKey, QStringLiteral("Light"));
    EXPECT_TRUE(run([&](auto done) { return desk.syncToLocalFromCloud(done); }));
    ASSERT_EQ(desk.tasks.size(), 3);
    EXPECT_EQ(desk.tasks[1].name, "build again");
    EXPECT_EQ(desk.tasks[1].color, TaskColor::white()) << "the empty colour went up as white";

    EXPECT_TRUE(run([&](auto done) { return desk.deleteTaskToCloud(desk.tasks[0].key, done); }));
    // An unknown key must still reach the completion, with false; silence would fail inside run().
    EXPECT_FALSE(run([&](auto done) { return desk.deleteTaskToCloud("never pushed", done); }));
    EXPECT_TRUE(run([&](auto done) { return desk.deleteAllTasksToCloud(done); }));
    // The records went with the call before, and deleting from an empty store reports false.
    EXPECT_FALSE(run([&](auto done) { return desk.deleteAllTasksToCloud(done); }));
    EXPECT_TRUE(
        queryNow(store, CloudQuery{"Task", CloudPredicate::truePredicate()}).value.isEmpty());

    EXPECT_TRUE(posts.contains(Notification::reload));
    EXPECT_EQ(offMain, 0) << "notifications and completions ran on the main thread";
}

namespace {

// The same operations through a server; each test installs the store it runs with.
class ServerCloudSync : public CloudSync {
protected:
    void SetUp() override {
        CloudSync::SetUp();
        // The skip leaves SetUp() and the test body is not run, but TearDown() still is; that is
        // why the base SetUp() comes first.
        if (!server) {
            GTEST_SKIP() << TestServer::skipReason;
        }
        database = std::make_unique<TestDatabase>(*server);
    }
    // `extra` is appended as it stands, so it must begin with a space to be a setting of its own.
    std::unique_ptr<PostgresCloudDatabase> open(const QString& extra = {}) const {
        return std::make_unique<PostgresCloudDatabase>(database->connectionString(server->user) +
                                                       extra);
    }

    std::optional<TestServer> server = TestServer::main();
    std::unique_ptr<TestDatabase> database;
};

class SpareServerCloudSync : public ServerCloudSync {
protected:
    // Runs after the base members are initialised and before SetUp(), so the TestDatabase is made
    // on the spare server. A test here stops its server, which must not be the one other tests
    // use.
    SpareServerCloudSync() { server = TestServer::spare(); }
};

// What two machines must agree on, in key order.
QStringList summary(const QList<task>& tasks) {
    QStringList lines;
    for (const task& t : tasks) {
        // One line per task, for example "key|plan|desc plan|...|8:30-16:45|Client|Member", so a
        // mismatch prints readably.
        lines << QStringList{t.key,
                             t.name,
                             t.desc,
                             t.date.toString(Qt::ISODateWithMs),
                             t.due.toString(Qt::ISODateWithMs),
                             QString::number(t.status),
                             t.statusName,
                             t.hidden ? "hidden" : "shown",
                             QStringLiteral("%1:%2-%3:%4")
                                 .arg(t.startHour)
                                 .arg(t.startMin)
                                 .arg(t.endHour)
                                 .arg(t.endMin),
                             t.client,
                             t.teamMember}
                     .join(u'|');
    }
    // The key leads the line, so sorting the lines orders them by key, and two machines with
    // different list orders still compare equal.
    lines.sort();
    return lines;
}

} // namespace

TEST_F(ServerCloudSync, TwoMachinesOfOneUserEndWithTheSameTasks) {
    struct Machine {
        QTemporaryDir dir;
        TaskManager manager;
        TaskFile file{dir.filePath("quvixlist.txt")};
        std::unique_ptr<PostgresCloudDatabase> store;
    };
    Machine desk, laptop;
    // Two stores with the same login on the same database, so both machines work on one set of
    // records.
    desk.store = open();
    laptop.store = open();
    addTask(desk.manager, "plan", TaskColor::rgba(0.2, 0.5, 0.9, 0.4), false);
    addTask(desk.manager, "build", TaskColor{}, true);
    addTask(laptop.manager, "call the client", TaskColor::rgba(1.0, 0.0, 0.0, 1.0), false);
    // On each machine, as its main window would: run the operation, then save the task file.
    auto on = [&](Machine& m, auto operation) {
        // Switching is possible between steps because run() returns after the completion, when the
        // previous machine's operation is over.
        Services::setCloudDatabase(m.store.get());
        const bool ok = run([&](auto done) { return operation(m.manager, done); });
        EXPECT_TRUE(m.file.write(m.manager));
        return ok;
    };
    auto push = [](TaskManager& m, auto done) { return m.syncToCloudFromLocal(done); };
    auto pull = [](TaskManager& m, auto done) { return m.syncToLocalFromCloud(done); };

    EXPECT_TRUE(on(desk, push));
    EXPECT_TRUE(on(laptop, push));
    EXPECT_TRUE(on(desk, pull));
    EXPECT_TRUE(on(laptop, pull));
    // A change on the laptop reaches the desk.
    laptop.manager.setSelected(desk.manager.tasks[0].key);
    const task plan = laptop.manager.tasks[laptop.manager.selected];
    laptop.manager.editSelectedTask(plan.date, "plan again", plan.desc, plan.color, plan.due, 1, 0,
                                    "Closed", "Low", 7, 15, 9, 45, "Other client", "Someone");
    EXPECT_TRUE(on(laptop, push));
    EXPECT_TRUE(on(desk, pull));

    // Compares what was written to the two task files, read into fresh managers, and not the lists
    // in memory.
    TaskManager deskAgain, laptopAgain;
    ASSERT_TRUE(desk.file.read(deskAgain));
    ASSERT_TRUE(laptop.file.read(laptopAgain));
    ASSERT_EQ(deskAgain.tasks.size(), 3);
    EXPECT_EQ(summary(deskAgain.tasks), summary(laptopAgain.tasks));
    // The trailing bar ties the match to the end of the name field.
    EXPECT_TRUE(summary(deskAgain.tasks).join(u'\n').contains("plan again|"));
    EXPECT_EQ(queryNow(*desk.store, everyTask()).value.size(), 3) << "one record per task";
    EXPECT_EQ(offMain, 0);
}

TEST_F(ServerCloudSync, AWrongPasswordShowsTheUserAsNotLoggedIn) {
    const auto store = open(" password=wrong");
    Services::setCloudDatabase(store.get());
    TaskManager desk;
    addTask(desk, "plan", TaskColor{}, false);
    EXPECT_FALSE(run([&](auto done) { return desk.syncToCloudFromLocal(done); }));
    EXPECT_EQ(desk.lastMessage, "-iCloud:User is NOT Logged In-");
    EXPECT_TRUE(posts.contains(Notification::update));
}

TEST_F(SpareServerCloudSync, AServerStoppedDuringAPushFailsItAndTheNextPushAfterARestartSucceeds) {
    const auto store = open();
    Services::setCloudDatabase(store.get());
    TaskManager desk;
    for (int i = 0; i < 200; ++i) {
        addTask(desk, QStringLiteral("task %1").arg(i), TaskColor{}, i % 3 == 0);
    }
    ASSERT_TRUE(run([&](auto done) { return desk.syncToCloudFromLocal(done); }));

    // The worker is held while the push's requests queue up behind, and the server stops.
    std::promise<void> release, holding;
    // The callback gets its own copy of the shared future; a plain std::future could not be copied
    // into it.
    std::shared_future<void> released = release.get_future().share();
    store->accountStatus([&holding, released](CloudAccountStatus, std::optional<CloudError>) {
        holding.set_value();
        released.wait();
    });
    // Returns once the worker is inside the callback, so the push below is certain to queue behind
    // it.
    holding.get_future().wait();
    std::optional<bool> outcome;
    // run() would block here, but this thread still has to stop the server and release the worker.
    desk.syncToCloudFromLocal([&](bool ok) { outcome = ok; });
    const bool stopped = server->runControl("stop");
    // Comes before the assertion, so the worker goes on even if the stop failed.
    release.set_value();
    ASSERT_TRUE(stopped) << "cannot stop the spare server";
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // The completion just sets `outcome`, because the loop did not exist when the push began; the
    // timer looks for it every 10 ms.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (outcome) {
            loop.quit();
        }
    });
    poll.start(10);
    loop.exec();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome) << "a push that reached no server failed";
    EXPECT_EQ(desk.lastMessage, "-iCloud:Cannot Login (Unknown)-");

    ASSERT_TRUE(server->runControl("start")) << "cannot start the spare server again";
    // Removes the failure message, so the check after the push shows that success adds none.
    desk.lastMessage.clear();
    EXPECT_TRUE(run([&](auto done) { return desk.syncToCloudFromLocal(done); }));
    EXPECT_EQ(desk.lastMessage, "");
    // Still 200 and not 400: pushing the same tasks again updates their records.
    EXPECT_EQ(queryNow(*store, everyTask()).value.size(), 200);
}
