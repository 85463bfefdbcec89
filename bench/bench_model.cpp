// Views and column sorts of the task manager at 1k, 10k and 100k tasks.
#include "model/TaskManager.h"
#include "services/Diagnostics.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <random>

using namespace quenzo;

namespace {

const QStringList& columns() {
    using CI = TaskManager::CellIdentifiers;
    static const QStringList ids{CI::DateCell,     CI::StartTime,      CI::EndTime,  CI::NameCell,
                                 CI::ClientCell,   CI::TeamMemberCell, CI::DescCell, CI::StatusCell,
                                 CI::PriorityCell, CI::DueCell,        CI::KeyCell};
    return ids;
}

// A task list like a busy small business's: a few dozen clients and team members, names and
// descriptions with some accented and non-Latin letters, dates over three years around today, a
// tenth hidden. Every text is a string of its own, as the task file reader makes them. The same
// seed gives the same list, so every run measures the same work.
void fill(TaskManager& mgr, int count) {
    static const QStringList people{QStringLiteral("Anna Berg"),    QStringLiteral("Björn Åkesson"),
                                    QStringLiteral("Chloé Dubois"), QStringLiteral("Dmitri Ivanov"),
                                    QStringLiteral("Eva Novák"),    QStringLiteral("Farid Haddad"),
                                    QStringLiteral("Grace Lee"),    QStringLiteral("Hiro Tanaka"),
                                    QStringLiteral("Inès Moreau"),  QStringLiteral("José Núñez"),
                                    QStringLiteral("Kai Müller"),   QStringLiteral("Lena Schulz"),
                                    QStringLiteral("Mia Rossi"),    QStringLiteral("Noah Smith"),
                                    QStringLiteral("Olga Petrova"), QStringLiteral("Paul Weber"),
                                    QStringLiteral("王芳"),         QStringLiteral("UnAssigned")};
    static const QStringList words{
        QStringLiteral("Install"),   QStringLiteral("repair"),  QStringLiteral("Call"),
        QStringLiteral("invoice"),   QStringLiteral("Café"),    QStringLiteral("garden"),
        QStringLiteral("Roof"),      QStringLiteral("window"),  QStringLiteral("Übergabe"),
        QStringLiteral("meeting"),   QStringLiteral("Order"),   QStringLiteral("paint"),
        QStringLiteral("Ölwechsel"), QStringLiteral("deliver"), QStringLiteral("Check"),
        QStringLiteral("🚚 route")};
    std::mt19937 rng(42);
    auto pick = [&](const QStringList& list) {
        return list[static_cast<qsizetype>(rng() % static_cast<unsigned>(list.size()))];
    };
    auto own = [](const QString& s) { return QString::fromUtf8(s.toUtf8()); };
    const QDateTime start(QDate::currentDate().addYears(-2), QTime(0, 0));
    const qint64 span = qint64(3) * 365 * 24 * 3600;
    mgr.removeAll();
    for (int i = 0; i < count; ++i) {
        const QDateTime date = start.addSecs(static_cast<qint64>(rng() % span));
        const QDateTime due = date.addSecs(static_cast<qint64>(rng() % (30 * 24 * 3600)));
        const qint64 status = rng() % 10 < 6 ? 0 : (rng() % 4 == 0 ? 2 : 1);
        const qint64 priority = rng() % 3;
        const qint64 startHour = 6 + static_cast<qint64>(rng() % 8);
        mgr.addTask(
            QString(), date,
            pick(words) + QLatin1Char(' ') + pick(words) + QLatin1Char(' ') + QString::number(i),
            pick(words) + QStringLiteral(" at the site of ") + pick(people) +
                QStringLiteral("\nsecond line"),
            TaskColor::rgba(0.2, 0.5, 0.9, 1.0), due, status, priority,
            own(status == 0 ? QStringLiteral("Open") : QStringLiteral("Closed")),
            own(QStringLiteral("Normal")), rng() % 10 == 0, startHour,
            static_cast<qint64>(rng() % 12) * 5, startHour + 1 + static_cast<qint64>(rng() % 8),
            static_cast<qint64>(rng() % 4) * 15, own(pick(people)), own(pick(people)));
    }
}

void BM_setFilter(benchmark::State& state) {
    setDiagnosticsEnabled(false);
    TaskManager mgr;
    fill(mgr, static_cast<int>(state.range(1)));
    const auto view = state.range(0);
    for (auto _ : state) {
        mgr.setFilter(view);
        benchmark::DoNotOptimize(mgr.tasksInView.size());
    }
    state.counters["rows"] = static_cast<double>(mgr.tasksInView.size());
}

// One sort from the state the main window leaves: `tasks` in its original order, shown by a view.
// With `sharedWithBackup` the list is also still shared with the backup copy that reading the
// task file leaves, as for the first sort after start.
void sortOnce(benchmark::State& state, bool sharedWithBackup) {
    setDiagnosticsEnabled(false);
    TaskManager mgr;
    fill(mgr, static_cast<int>(state.range(2)));
    const QList<task> unsorted = mgr.tasks;
    const SortDescriptor descriptor{columns()[state.range(0)], state.range(1) != 0};
    for (auto _ : state) {
        state.PauseTiming();
        mgr.tasks = unsorted;
        if (sharedWithBackup) {
            mgr.backupTasks = mgr.tasks;
        } else {
            mgr.tasks.detach();
        }
        mgr.setFilter(0);
        state.ResumeTiming();
        mgr.sort(descriptor);
        benchmark::DoNotOptimize(mgr.tasks.constData());
    }
    state.SetLabel(columns()[state.range(0)].toStdString() +
                   (descriptor.ascending ? " ascending" : " descending"));
}

void BM_sort(benchmark::State& state) {
    sortOnce(state, false);
}
void BM_sortFirstAfterLoad(benchmark::State& state) {
    sortOnce(state, true);
}

} // namespace

BENCHMARK(BM_setFilter)
    ->ArgNames({"view", "tasks"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_sort)
    ->ArgNames({"column", "ascending", "tasks"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {1, 0}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_sortFirstAfterLoad)
    ->ArgNames({"column", "ascending", "tasks"})
    ->ArgsProduct({{0, 3, 7}, {1}, {100000}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
