// Cloud sync against the SQLite store and against a PostgreSQL server (the one that
// scripts/with-postgres starts): push and pull of 10k tasks timed to their completion, and the
// merge of 100k records into 100k tasks.
#include "cloud/CloudMerge.h"
#include "cloud/CloudTaskRecord.h"
#include "model/TaskManager.h"
#include "platform/cloud/PostgresCloudDatabase.h"
#include "platform/cloud/SqliteCloudDatabase.h"
#include "services/Diagnostics.h"
#include "services/MainQueue.h"
#include "services/MemoryPreferences.h"
#include "services/Services.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
#include <mutex>
#include <unistd.h>

using namespace quenzo;

namespace {

// The benchmark's thread is the main thread: it runs the hand-offs while it waits.
class WaitingMainQueue : public MainQueue {
public:
    void post(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }
    void runUntil(const bool& done) {
        while (!done) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
};

MemoryPreferences preferences;
WaitingMainQueue mainQueue;

void fill(TaskManager& m, int n) {
    for (int i = 0; i < n; ++i) {
        const QDateTime day = QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addDays(i % 365);
        m.addTask({}, day, QStringLiteral("Task %1").arg(i),
                  QStringLiteral("Description %1").arg(i),
                  TaskColor::rgba((i % 10) / 10.0, 0.5, 0.25, 1.0), day.addDays(7), i % 2, i % 4,
                  QStringLiteral("Open"), QStringLiteral("Normal"), i % 5 == 0, 9, 0, 17, 30,
                  QStringLiteral("Client %1").arg(i % 50), QStringLiteral("Member %1").arg(i % 8));
    }
}

bool runToCompletion(const std::function<bool(std::function<void(bool)>)>& operation) {
    bool done = false;
    bool outcome = false;
    operation([&](bool ok) {
        outcome = ok;
        done = true;
    });
    mainQueue.runUntil(done);
    return outcome;
}

struct SqliteStore {
    QTemporaryDir dir;
    SqliteCloudDatabase db{dir.filePath(QStringLiteral("cloud.sqlite"))};
    SqliteStore() { Services::setCloudDatabase(&db); }
    ~SqliteStore() {
        db.shutdown();
        Services::setCloudDatabase(nullptr);
    }
    static const char* unavailable() { return nullptr; }
};

// A database of its own on the test server, dropped at the end.
struct PostgresStore {
    static QString server() { return qEnvironmentVariable("QUENZO_TEST_PG_CONNINFO"); }
    static QString user() { return qEnvironmentVariable("QUENZO_TEST_PG_USER"); }
    static const char* unavailable() {
        return server().isEmpty() ? "no PostgreSQL server given (run through scripts/with-postgres)"
                                  : nullptr;
    }
    static bool run(const QString& sql) {
        PGconn* c =
            PQconnectdb((server() + " dbname=postgres user=" + user()).toUtf8().constData());
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        PQfinish(c);
        return ok;
    }

    QString name = QStringLiteral("quenzo_bench_%1_%2").arg(::getpid()).arg(++made);
    bool created = run("CREATE DATABASE " + name);
    PostgresCloudDatabase db{server() + " dbname=" + name + " user=" + user()};
    PostgresStore() { Services::setCloudDatabase(&db); }
    ~PostgresStore() {
        db.shutdown();
        Services::setCloudDatabase(nullptr);
        run("DROP DATABASE IF EXISTS " + name);
    }
    static inline int made = 0;
};

// A store that cannot run here (no server given) skips its benchmarks.
template <typename Store> bool skipped(benchmark::State& state) {
    if (const char* why = Store::unavailable()) {
        state.SkipWithError(why);
        return true;
    }
    return false;
}

// Every task gets a new record: a check, a query, a second check and a save each.
template <typename Store> void BM_PushNewRecords(benchmark::State& state) {
    if (skipped<Store>(state)) {
        return;
    }
    TaskManager m;
    fill(m, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>();
        state.ResumeTiming();
        if (!runToCompletion([&](auto done) { return m.syncToCloudFromLocal(done); })) {
            state.SkipWithError("push failed");
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_TEMPLATE(BM_PushNewRecords, SqliteStore)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_PushNewRecords, PostgresStore)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Every task's record exists and is overwritten in place.
template <typename Store> void BM_PushUpdates(benchmark::State& state) {
    if (skipped<Store>(state)) {
        return;
    }
    TaskManager m;
    fill(m, static_cast<int>(state.range(0)));
    Store store;
    runToCompletion([&](auto done) { return m.syncToCloudFromLocal(done); });
    for (auto _ : state) {
        if (!runToCompletion([&](auto done) { return m.syncToCloudFromLocal(done); })) {
            state.SkipWithError("push failed");
        }
    }
}
BENCHMARK_TEMPLATE(BM_PushUpdates, SqliteStore)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_PushUpdates, PostgresStore)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The query of every record and its merge into the same tasks.
template <typename Store> void BM_Pull(benchmark::State& state) {
    if (skipped<Store>(state)) {
        return;
    }
    TaskManager m;
    fill(m, static_cast<int>(state.range(0)));
    Store store;
    runToCompletion([&](auto done) { return m.syncToCloudFromLocal(done); });
    for (auto _ : state) {
        if (!runToCompletion([&](auto done) { return m.syncToLocalFromCloud(done); })) {
            state.SkipWithError("pull failed");
        }
    }
    state.counters["tasks"] = static_cast<double>(m.tasks.size());
}
BENCHMARK_TEMPLATE(BM_Pull, SqliteStore)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_Pull, PostgresStore)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The merge alone: every record overwrites the task of its key.
void BM_Merge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TaskManager m;
    fill(m, n);
    QList<CloudRecord> records;
    records.reserve(n);
    // Records in reverse order, so each one's task sits at another place than its own.
    for (qsizetype i = m.tasks.size() - 1; i >= 0; --i) {
        records.append(cloud::newTaskRecord(m.tasks[i]));
    }
    for (auto _ : state) {
        const cloud::MergeCounts counts = cloud::mergeTaskRecords(m, records);
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_Merge)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    setDiagnosticsEnabled(false);
    Services::setPreferences(&preferences);
    Services::setMainQueue(&mainQueue);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
