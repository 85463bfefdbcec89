// The main window on the offscreen platform: a search keystroke, and the window's start (reading
// the task file, sorting, the view rebuilds) to its table's first paint.
#include "mainwindow/ViewController.h"
#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "taskfile/TaskFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace quenzo;

namespace {

const QStringList words = {"report", "invoice", "call",  "plan",    "order",  "review", "meeting",
                           "visit",  "repair",  "audit", "payroll", "budget", "draft",  "delivery"};

// A task file of `count` tasks with varied names, clients, dates, colours and flags. In date
// order, as the window leaves it (it sorts by start date at start and writes the list's order),
// or in the order the tasks were made, which the start-up sort then shuffles.
QString makeTaskFile(const QString& folder, int count, bool dateOrder) {
    TaskManager manager;
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        const QString word = words.at(i % words.size());
        const int day = (i * 7919) % 1500;
        manager.addTask({}, base.addDays(day), QStringLiteral("Task %1 %2").arg(i).arg(word),
                        QStringLiteral("Details for %1\nsecond line").arg(word),
                        TaskColor::rgba((i % 10) / 10.0, 0.5, 1.0 - (i % 7) / 7.0, 1.0),
                        base.addDays(day + 3), i % 3 == 0 ? 1 : 0, i % 4,
                        i % 3 == 0 ? QStringLiteral("Closed") : QStringLiteral("Open"),
                        QStringLiteral("Normal"), i % 11 == 0, 8 + i % 9, (i * 5) % 60, 12 + i % 8,
                        (i * 7) % 60, QStringLiteral("Client %1").arg(i % 97),
                        QStringLiteral("Member %1").arg(i % 23));
    }
    if (dateOrder) {
        manager.sort(SortDescriptor{TaskManager::CellIdentifiers::DateCell, true});
    }
    const QString path = folder + QStringLiteral("/quvixlist-%1-%2.txt").arg(count).arg(dateOrder);
    TaskFile(path).write(manager);
    return path;
}

// One file per size and order, made once for the whole run.
QString taskFile(int count, bool dateOrder) {
    static QTemporaryDir dir;
    static std::map<std::pair<int, bool>, QString> files;
    auto& path = files[{count, dateOrder}];
    if (path.isEmpty()) {
        path = makeTaskFile(dir.path(), count, dateOrder);
    }
    return path;
}

class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void freshTaskManager() {
    tskMgr().setIsSearching(false);
    tskMgr().removeAll();
    tskMgr().setFilter(0);
}

// Arguments: the number of tasks, and 1 for a file in date order.
void BM_StartToFirstPaint(benchmark::State& state) {
    const QString path = taskFile(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        freshTaskManager();
        state.ResumeTiming();
        auto window = std::make_unique<ViewController>(nullptr, path);
        PaintWatch watch;
        window->tblView->viewport()->installEventFilter(&watch);
        window->show();
        while (!watch.painted) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["tasks"] = static_cast<double>(tskMgr().tasks.size());
}

// One keystroke: the last letter of `term` typed, the search and the table's reload.
void searchKeystroke(benchmark::State& state, const QString& term) {
    freshTaskManager();
    ViewController window(nullptr, taskFile(static_cast<int>(state.range(0)), true));
    window.show();
    QApplication::processEvents();
    const QString before = term.left(term.size() - 1);
    for (auto _ : state) {
        state.PauseTiming();
        window.searchField->setText(before);
        state.ResumeTiming();
        window.searchField->setText(term);
    }
    state.counters["hits"] = static_cast<double>(tskMgr().tasks.size());
}

void BM_SearchKeystrokeOneClient(benchmark::State& state) {
    searchKeystroke(state, QStringLiteral("Client 42"));
}
void BM_SearchKeystrokeOneWord(benchmark::State& state) {
    searchKeystroke(state, QStringLiteral("meeting"));
}
void BM_SearchKeystrokeEveryTask(benchmark::State& state) {
    searchKeystroke(state, QStringLiteral("task"));
}

BENCHMARK(BM_StartToFirstPaint)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeOneClient)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeOneWord)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeEveryTask)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setDiagnosticsEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
