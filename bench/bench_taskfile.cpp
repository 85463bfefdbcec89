#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "taskfile/TaskFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <unistd.h>

using namespace quenzo;

namespace {

// A task list like a busy user's: a few hundred days, a handful of statuses, clients and team
// members, colours from a palette, some descriptions of two lines and some non-ASCII names.
void fill(TaskManager& manager, int count) {
    QRandomGenerator random(42);
    const QStringList statuses = {"Open", "Closed", "Waiting", "Started"};
    const QStringList priorities = {"Low", "Medium", "High", "Urgent"};
    const TaskColor palette[] = {
        TaskColor::white(),
        TaskColor::rgba(0.19999999999999996, 0.5, 0.9, 1.0),
        TaskColor::rgba(1.0, 0.8, 0.6, 1.0),
        TaskColor::rgba(0.3333333333333333, 0.6666666666666666, 0.1, 0.75),
        TaskColor::rgba(0.85, 0.85, 0.85, 1.0),
    };
    const QDate first(2026, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(random.bounded(730));
        const qint64 status = random.bounded(4);
        const qint64 priority = random.bounded(4);
        const qint64 startHour = random.bounded(7, 12);
        manager.addTask(TaskManager::newKey(), QDateTime(day, QTime(random.bounded(24), 0)),
                        i % 7 == 0 ? QStringLiteral("Rückruf Müller %1").arg(i)
                                   : QStringLiteral("Call the supplier about order %1").arg(i),
                        i % 3 == 0 ? QStringLiteral("Ask for the delivery date\nand the invoice")
                                   : QStringLiteral("Prepare the quote"),
                        palette[random.bounded(5)],
                        QDateTime(day.addDays(random.bounded(30)), QTime(17, 0)), status, priority,
                        statuses[status], priorities[priority], i % 10 == 0, startHour,
                        random.bounded(4) * 15, startHour + 1 + random.bounded(6), 0,
                        QStringLiteral("Client %1").arg(random.bounded(50)),
                        QStringLiteral("Member %1").arg(random.bounded(20)));
    }
}

// Gives freed memory back to the system, so that the next read meets fresh memory as a starting
// application does.
void freshHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Waits until the file has reached the disk.
void settle(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        ::fdatasync(file.handle());
    }
}

// Made once per size: the benchmark functions run several times.
const TaskManager& filled(int count) {
    static std::map<int, std::unique_ptr<TaskManager>> managers;
    std::unique_ptr<TaskManager>& manager = managers[count];
    if (!manager) {
        manager = std::make_unique<TaskManager>();
        fill(*manager, count);
    }
    return *manager;
}

QString writeTaskFile(const QTemporaryDir& dir, int count) {
    const QString path = dir.filePath(QStringLiteral("quvixlist.txt"));
    TaskFile(path).write(filled(count));
    return path;
}

// Reading the file into a fresh task manager: open, decode, parse, add every task. With
// `atStart` the heap is handed back between rounds, so that every round meets fresh memory as
// the application does when it starts; without it the memory of the last round is reused.
void readTaskFile(benchmark::State& state, bool atStart) {
    QTemporaryDir dir;
    const QString path = writeTaskFile(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<TaskManager>();
        state.ResumeTiming();
        TaskFile file(path);
        file.read(*manager);
        benchmark::DoNotOptimize(manager->tasks.size());
        state.PauseTiming();
        manager.reset();
        if (atStart) {
            freshHeap();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TaskFileRead(benchmark::State& state) {
    readTaskFile(state, false);
}
void TaskFileReadAtStart(benchmark::State& state) {
    readTaskFile(state, true);
}

// Writing the whole list: format, temporary file, flush, rename.
void TaskFileWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quvixlist.txt"));
    const TaskManager& manager = filled(static_cast<int>(state.range(0)));
    TaskFile file(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.write(manager));
        // Changes come seconds apart, when the disk has taken the last file: without this the
        // next round would wait for it as it replaces it.
        state.PauseTiming();
        settle(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(TaskFileRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TaskFileReadAtStart)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TaskFileWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setDiagnosticsEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
