// The cloud operations on real threads: the SQLite store's worker answers, the Qt main queue
// hands the answers to this thread.
#include "StoreAnswers.h"
#include "model/TaskManager.h"
#include "platform/QtMainQueue.h"
#include "services/MemoryPreferences.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace quenzo;
using namespace quenzo::test;

namespace {

class CloudSync : public ::testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&preferences);
        Services::setMainQueue(&mainQueue);
        Services::setCloudDatabase(&store);
        NotificationCenter::defaultCenter().removeAllObservers();
        for (const QString& name : {Notification::reload, Notification::update}) {
            NotificationCenter::defaultCenter().addObserver(name, nullptr, [this, name] {
                posts << name;
                offMain += QThread::currentThread() != QCoreApplication::instance()->thread();
            });
        }
    }
    void TearDown() override {
        // As at exit: no more hand-offs, then the worker stops.
        mainQueue.shutdown();
        store.shutdown();
        Services::setCloudDatabase(nullptr);
        Services::setMainQueue(nullptr);
        Services::setPreferences(nullptr);
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    // Runs `operation` and the event loop until its completion has run; gives the outcome.
    bool run(const std::function<bool(std::function<void(bool)>)>& operation) {
        QEventLoop loop;
        std::optional<bool> outcome;
        operation([&](bool ok) {
            outcome = ok;
            offMain += QThread::currentThread() != QCoreApplication::instance()->thread();
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!outcome) {
            loop.exec();
        }
        EXPECT_TRUE(outcome) << "no completion within 10 s";
        return outcome.value_or(false);
    }

    static void addTask(TaskManager& m, const QString& name, TaskColor color, bool hidden) {
        m.addTask({}, QDateTime(QDate(2024, 5, 2), QTime(8, 0)), name, "desc " + name, color,
                  QDateTime(QDate(2024, 5, 9), QTime(18, 0)), 0, 2, "Open", "High", hidden, 8,
                  30, 16, 45, "Client", "Member");
    }

    QTemporaryDir dir;
    MemoryPreferences preferences;
    QtMainQueue mainQueue;
    SqliteCloudDatabase store{dir.filePath("cloud.sqlite")};
    QStringList posts;
    int offMain = 0;
};

} // namespace

TEST_F(CloudSync, PushPullEditAndDeleteRoundTrip) {
    TaskManager desk;
    addTask(desk, "plan", TaskColor::rgba(0.2, 0.5, 0.9, 0.4), false);
    addTask(desk, "build", TaskColor{}, true);
    addTask(desk, "ship", TaskColor::rgba(1.0, 0.0, 0.0, 1.0), false);

    EXPECT_TRUE(run([&](auto done) { return desk.syncToCloudFromLocal(done); }));
    EXPECT_EQ(queryNow(store, CloudQuery{"Task", CloudPredicate::truePredicate()}).value.size(),
              3);

    // Another machine, in the dark appearance, pulls the records.
    preferences.setValue(TaskManager::appearanceKey, QStringLiteral("Dark"));
    TaskManager laptop;
    EXPECT_TRUE(run([&](auto done) { return laptop.syncToLocalFromCloud(done); }));
    ASSERT_EQ(laptop.tasks.size(), 3);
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
        EXPECT_NEAR(light.red, expected.red, 1e-12);
        EXPECT_NEAR(light.green, expected.green, 1e-12);
        EXPECT_NEAR(light.blue, expected.blue, 1e-12);
        EXPECT_EQ(light.alpha, expected.alpha);
    }
    EXPECT_EQ(laptop.lastMessage, "-iCloud:Update Complete!-");

    // An edit on the laptop goes back in place: still three records.
    laptop.selected = 1;
    laptop.editSelectedTask(laptop.tasks[1].date, "build again", "d", laptop.tasks[1].color,
                            laptop.tasks[1].due, 1, 0, "Closed", "Low", 9, 0, 10, 0, "C", "M");
    EXPECT_TRUE(run([&](auto done) { return laptop.syncToCloudFromLocal(done); }));
    preferences.setValue(TaskManager::appearanceKey, QStringLiteral("Light"));
    EXPECT_TRUE(run([&](auto done) { return desk.syncToLocalFromCloud(done); }));
    ASSERT_EQ(desk.tasks.size(), 3);
    EXPECT_EQ(desk.tasks[1].name, "build again");
    EXPECT_EQ(desk.tasks[1].color, TaskColor::white()) << "the empty colour went up as white";

    EXPECT_TRUE(run([&](auto done) { return desk.deleteTaskToCloud(desk.tasks[0].key, done); }));
    EXPECT_FALSE(run([&](auto done) { return desk.deleteTaskToCloud("never pushed", done); }));
    EXPECT_TRUE(run([&](auto done) { return desk.deleteAllTasksToCloud(done); }));
    EXPECT_FALSE(run([&](auto done) { return desk.deleteAllTasksToCloud(done); }));
    EXPECT_TRUE(queryNow(store, CloudQuery{"Task", CloudPredicate::truePredicate()}).value.isEmpty());

    EXPECT_TRUE(posts.contains(Notification::reload));
    EXPECT_EQ(offMain, 0) << "notifications and completions ran on the main thread";
}
