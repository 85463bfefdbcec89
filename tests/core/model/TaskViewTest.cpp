/*
 * Checks which tasks setFilter puts into tasksInView for a given view number, and how those rows
 * behave afterwards. Most tests pass a fixed moment as the current time, so the result does not
 * depend on the clock. View 9 holds the tasks due on the day of that moment, or on the present day
 * when none is passed. The rows are a snapshot: changes to the manager's list show only after the
 * next setFilter call.
 */
#include "TaskFixtures.h"

#include "services/Diagnostics.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::add;
using quenzo::test::at;
using quenzo::test::namesOf;

namespace {

// The current time handed to setFilter. The tasks of fillKinds are due in 2020, so none of them is
// due on this day.
const QDateTime today = at(2024, 3, 15, 12, 0);

// One task of each kind: visible or hidden, open (0), closed (1) or another status (2), all due
// long before today.
void fillKinds(TaskManager& mgr) {
    // The letter in the name stands for visible or hidden and the digit for the status, so "h1" is
    // hidden and closed.
    struct Kind {
        const char* name;
        bool hidden;
        qint64 status;
    };
    for (const Kind k : {Kind{"v0", false, 0}, Kind{"v1", false, 1}, Kind{"v2", false, 2},
                         Kind{"h0", true, 0}, Kind{"h1", true, 1}, Kind{"h2", true, 2}}) {
        add(mgr, {.key = k.name,
                  .name = k.name,
                  .due = at(2020, 1, 1),
                  .status = k.status,
                  .hidden = k.hidden});
    }
}

} // namespace

TEST(TaskViews, EachViewHoldsTheTasksThatPassItsTest) {
    struct Case {
        qint64 view;
        QStringList names;
    };
    // Views 0 to 2 take visible tasks, 3 to 5 hidden ones and 6 to 8 both; each group of three
    // means all, open and closed. Status 2 is neither open nor closed, so it shows only under
    // "all". Numbers outside 0 to 9 give an empty view.
    const QList<Case> cases{
        {0, {"v0", "v1", "v2"}},
        {1, {"v0"}},
        {2, {"v1"}},
        {3, {"h0", "h1", "h2"}},
        {4, {"h0"}},
        {5, {"h1"}},
        {6, {"v0", "v1", "v2", "h0", "h1", "h2"}},
        {7, {"v0", "h0"}},
        {8, {"v1", "h1"}},
        {9, {}},
        {-1, {}},
        {10, {}},
        {1000, {}},
    };
    TaskManager mgr;
    fillKinds(mgr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        mgr.setFilter(c.view, today);
        EXPECT_EQ(namesOf(mgr.tasksInView), c.names);
        mgr.setFilter(c.view, today); // nothing accumulates
        EXPECT_EQ(namesOf(mgr.tasksInView), c.names);
    }
}

TEST(TaskViews, DueTodayHoldsFromTheFirstToTheLastMomentOfTheDay) {
    TaskManager mgr;
    add(mgr, {.name = "day before", .due = at(2024, 3, 14, 23, 59, 59, 999)});
    add(mgr, {.name = "00:00", .due = at(2024, 3, 15, 0, 0)});
    add(mgr, {.name = "23:59", .due = at(2024, 3, 15, 23, 59)});
    add(mgr, {.name = "last ms", .due = at(2024, 3, 15, 23, 59, 59, 999)});
    add(mgr, {.name = "next midnight", .due = at(2024, 3, 16, 0, 0)});
    add(mgr, {.name = "hidden closed", .due = at(2024, 3, 15, 8, 0), .status = 1, .hidden = true});
    add(mgr, {.name = "other status", .due = at(2024, 3, 15, 8, 0), .status = 5});
    // Points in time from elsewhere count by the day they fall on here (Europe/Berlin, UTC+1).
    add(mgr, {.name = "utc evening before",
              .due = QDateTime(QDate(2024, 3, 14), QTime(23, 30), Qt::UTC)});
    // 23:30 UTC is 00:30 on the following day here, so this task falls on the 16th and stays out,
    // while the one above falls on the 15th and counts.
    add(mgr, {.name = "utc evening", .due = QDateTime(QDate(2024, 3, 15), QTime(23, 30), Qt::UTC)});

    const QStringList expected{"00:00",         "23:59",        "last ms",
                               "hidden closed", "other status", "utc evening before"};
    // The first and the last second of the day must give the same rows, since only the day of
    // `now` matters.
    for (const QDateTime& now : {at(2024, 3, 15, 0, 0), at(2024, 3, 15, 23, 59, 59)}) {
        SCOPED_TRACE(now.toString(Qt::ISODate).toStdString());
        mgr.setFilter(9, now);
        EXPECT_EQ(namesOf(mgr.tasksInView), expected);
    }
}

TEST(TaskViews, DueTodayUsesTheClockWhenNoDayIsGiven) {
    TaskManager mgr;
    // Read before the tasks are made, so that midnight passing during the test is noticed below
    // and leads to a skip instead of a false failure.
    const QDate day = QDate::currentDate();
    add(mgr, {.name = "now", .due = QDateTime::currentDateTime()});
    add(mgr, {.name = "tomorrow", .due = QDateTime::currentDateTime().addDays(1)});
    mgr.setFilter(9);
    if (QDate::currentDate() != day) {
        GTEST_SKIP() << "the day changed while the test ran";
    }
    EXPECT_EQ(namesOf(mgr.tasksInView), QStringList({"now"}));
}

TEST(TaskViews, AllTasksViewListsEveryTaskOnceInListOrder) {
    TaskManager mgr;
    fillKinds(mgr);
    // Sorting descending makes the list order differ from the order of adding, so the view has to
    // follow the list as it stands.
    mgr.sort({TaskManager::CellIdentifiers::NameCell, false});
    mgr.setFilter(6, today);

    ASSERT_EQ(mgr.tasksInView.size(), mgr.tasks.size());
    for (qsizetype r = 0; r < mgr.tasks.size(); ++r) {
        EXPECT_EQ(mgr.tasksInView[r].name, mgr.tasks[r].name);
        EXPECT_EQ(mgr.tasksInView.at(r).key, mgr.tasks.at(r).key);
    }
}

TEST(TaskViews, DuringASearchOnlyHitsThatPassTheTestShow) {
    TaskManager mgr;
    fillKinds(mgr);
    mgr.setIsSearching(true);
    mgr.tasks = {mgr.backupTasks[1], mgr.backupTasks[2], mgr.backupTasks[4]}; // v1, v2, h1

    // h1 is a hit but hidden, so view 0 drops it; v2 is a hit but not closed, so view 8 drops it.
    mgr.setFilter(0, today);
    EXPECT_EQ(namesOf(mgr.tasksInView), QStringList({"v1", "v2"}));
    mgr.setFilter(8, today);
    EXPECT_EQ(namesOf(mgr.tasksInView), QStringList({"v1", "h1"}));
}

TEST(TaskViews, RowsStayAsTheyWereUntilTheViewIsRebuilt) {
    // The table may draw between a change and its reload: the rows must still be the tasks
    // they were, whatever happened to the list.
    TaskManager mgr;
    fillKinds(mgr);
    mgr.setFilter(1, today);
    ASSERT_EQ(namesOf(mgr.tasksInView), QStringList({"v0"}));

    mgr.setSelected(mgr.tasks[0].key);
    // Acts on the task selected just before. Its status in the list changes, but the row already
    // in the view must still show it as open.
    mgr.closeSelected();
    add(mgr, {.name = "added", .status = 0});
    mgr.sort({TaskManager::CellIdentifiers::NameCell, false});
    EXPECT_EQ(namesOf(mgr.tasksInView), QStringList({"v0"}));
    EXPECT_EQ(mgr.tasksInView[0].status, 0);

    mgr.setFilter(6, today);
    // Kept for comparison, because the sort and the removal that follow must not reach the rows.
    const QStringList all = namesOf(mgr.tasksInView);
    mgr.sort({TaskManager::CellIdentifiers::NameCell, true});
    mgr.removeAll();
    EXPECT_EQ(namesOf(mgr.tasksInView), all);

    mgr.setFilter(6, today);
    EXPECT_TRUE(mgr.tasksInView.isEmpty());
}

TEST(TaskViews, RowsReadLikeAList) {
    TaskManager mgr;
    fillKinds(mgr);
    mgr.setFilter(7, today);

    const QList<task> copy = mgr.tasksInView;
    EXPECT_EQ(namesOf(copy), QStringList({"v0", "h0"}));
    EXPECT_EQ(mgr.tasksInView.count(), 2);
    EXPECT_EQ(mgr.tasksInView.first().name, "v0");
    EXPECT_EQ(mgr.tasksInView.last().name, "h0");
    EXPECT_EQ(mgr.tasksInView.end() - mgr.tasksInView.begin(), 2);
    EXPECT_EQ(mgr.tasksInView.value(1).name, "h0");
    EXPECT_EQ(mgr.tasksInView.value(2).key, "NoKey"); // past the end: a default task
    const auto hidden = std::find_if(mgr.tasksInView.begin(), mgr.tasksInView.end(),
                                     [](const task& t) { return t.hidden; });
    ASSERT_NE(hidden, mgr.tasksInView.end());
    EXPECT_EQ(hidden->name, "h0");
}

TEST(TaskViews, OneSummaryLinePerRebuild) {
    TaskManager mgr;
    for (int i = 0; i < 50; ++i) {
        // Days 10 to 19 get five tasks each: 25 fall before the 15th, 5 on it and 20 after it.
        add(mgr, {.due = at(2024, 3, 10 + i % 10)});
    }
    // Capturing starts only now, so the text compared is what setFilter prints and nothing from
    // adding the tasks.
    testing::internal::CaptureStdout();
    mgr.setFilter(9, today);
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out, "Due Today: before 25 today 5 after 20\nTasks In View: 5\n");
}
