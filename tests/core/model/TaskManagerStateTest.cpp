/*
 * Tests the manager's starting state, its shared instance, the adding of tasks and the switch into
 * and out of a search. Outside a search, tasks is the full list and takes new tasks. Starting a
 * search copies it to backupTasks, which then takes the additions while tasks holds the hits, and
 * ending the search copies it back. No search is run here: the tests assign the hits to tasks by
 * hand.
 */
#include "TaskFixtures.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace quenzo;
using quenzo::test::add;
using quenzo::test::keysOf;
using quenzo::test::namesOf;

TEST(TaskManagerState, NewManagerHoldsNothingAndTheStartingDefaults) {
    const TaskManager mgr;
    EXPECT_TRUE(mgr.tasks.isEmpty());
    EXPECT_TRUE(mgr.tasksInView.isEmpty());
    EXPECT_TRUE(mgr.backupTasks.isEmpty());
    EXPECT_EQ(mgr.selected, -1);
    EXPECT_EQ(mgr.defaultStartHour, 8);
    EXPECT_EQ(mgr.defaultStartMin, 0);
    EXPECT_EQ(mgr.defaultEndHour, 17);
    EXPECT_EQ(mgr.defaultEndMin, 0);
    EXPECT_TRUE(mgr.lastMessage.isEmpty());
    EXPECT_TRUE(mgr.searchTerm.isEmpty());
    EXPECT_FALSE(mgr.isSearching());
}

TEST(TaskManagerState, EveryThreadReachesTheOneManager) {
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so no lock is needed.
    std::vector<TaskManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // Several threads may make the first call at the same moment, so creating the manager has
        // to work under that race.
        threads.emplace_back([&seen, i] { seen[i] = &tskMgr(); });
    }
    // All threads must be joined before their results are read, and destroying a thread that is
    // still joinable would end the program.
    for (std::thread& t : threads) {
        t.join();
    }
    for (TaskManager* m : seen) {
        EXPECT_EQ(m, &tskMgr());
    }
}

TEST(AddTask, EmptyKeyBecomesANewUpperCaseUuid) {
    TaskManager mgr;
    // The returned key is how the caller learns what was generated, so it is compared with the
    // list below.
    const QString first = add(mgr, {.key = ""});
    const QString second = add(mgr, {.key = ""});

    // The pattern accepts upper case without braces, so the default text of a QUuid, lower case in
    // braces, would not match.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({first, second}));
    EXPECT_NE(first, second);
}

TEST(AddTask, GivenKeyIsUsedAsItIsEvenTwice) {
    TaskManager mgr;
    EXPECT_EQ(add(mgr, {.key = "same key"}), "same key");
    // Adding does not look for duplicates, so a key need not be unique, and code that searches by
    // key has to decide which match it takes.
    EXPECT_EQ(add(mgr, {.key = "same key"}), "same key");
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"same key", "same key"}));
}

TEST(AddTask, EveryArgumentLandsInItsField) {
    // The argument order differs from the record's (client and team member come last), so every
    // field gets a value of its own.
    TaskManager mgr;
    const QDateTime date = quenzo::test::at(2024, 3, 5, 9, 15);
    const QDateTime due = quenzo::test::at(2024, 4, 6, 10, 45);
    mgr.addTask("K", date, "Name", "Desc", TaskColor::rgba(0.1, 0.2, 0.3, 0.4), due, 2, 3,
                "Waiting", "High", true, 6, 7, 18, 19, "Client", "Member");

    ASSERT_EQ(mgr.tasks.size(), 1);
    const task& t = mgr.tasks[0];
    EXPECT_EQ(t.key, "K");
    EXPECT_EQ(t.date, date);
    EXPECT_EQ(t.name, "Name");
    EXPECT_EQ(t.desc, "Desc");
    EXPECT_EQ(t.client, "Client");
    EXPECT_EQ(t.teamMember, "Member");
    EXPECT_EQ(t.color, TaskColor::rgba(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(t.due, due);
    EXPECT_EQ(t.status, 2);
    EXPECT_EQ(t.priority, 3);
    EXPECT_EQ(t.statusName, "Waiting");
    EXPECT_EQ(t.priorityName, "High");
    EXPECT_TRUE(t.hidden);
    EXPECT_EQ(t.startHour, 6);
    EXPECT_EQ(t.startMin, 7);
    EXPECT_EQ(t.endHour, 18);
    EXPECT_EQ(t.endMin, 19);
    // Adding a task does not select it, and outside a search the backup list stays empty.
    EXPECT_EQ(mgr.selected, -1);
    EXPECT_TRUE(mgr.backupTasks.isEmpty());
}

TEST(AddTask, TimesOfTheAddedTaskBecomeTheDefaultsAlsoWhileSearching) {
    TaskManager mgr;
    add(mgr, {.startHour = 9, .startMin = 30, .endHour = 11, .endMin = 15});
    EXPECT_EQ(mgr.defaultStartHour, 9);
    EXPECT_EQ(mgr.defaultStartMin, 30);
    EXPECT_EQ(mgr.defaultEndHour, 11);
    EXPECT_EQ(mgr.defaultEndMin, 15);

    // During a search the task goes to another list, but its times must still replace the defaults
    // set by the first one.
    mgr.setIsSearching(true);
    add(mgr, {.startHour = 7, .startMin = 5, .endHour = 8, .endMin = 45});
    EXPECT_EQ(mgr.defaultStartHour, 7);
    EXPECT_EQ(mgr.defaultStartMin, 5);
    EXPECT_EQ(mgr.defaultEndHour, 8);
    EXPECT_EQ(mgr.defaultEndMin, 45);
}

TEST(SearchState, TaskAddedDuringASearchJoinsTheFullListAndShowsWhenItEnds) {
    TaskManager mgr;
    add(mgr, {.name = "a"});
    add(mgr, {.name = "b"});
    mgr.setIsSearching(true);
    mgr.tasks = {mgr.backupTasks[1]}; // the hits

    // The new task must not appear among the hits, since nothing has checked whether it matches
    // the search.
    add(mgr, {.name = "new"});
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"b"}));
    EXPECT_EQ(namesOf(mgr.backupTasks), QStringList({"a", "b", "new"}));

    mgr.setIsSearching(false);
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"a", "b", "new"}));
}

TEST(SearchState, CopiesOnlyWhenTheStateReallyChanges) {
    TaskManager mgr;
    add(mgr, {.name = "a"});
    add(mgr, {.name = "b"});

    mgr.setIsSearching(true);
    // With tasks cut down to one hit, copying again on the repeated call would leave only a in the
    // backup and lose b.
    mgr.tasks = {mgr.backupTasks[0]};
    mgr.setIsSearching(true); // a refined search keeps the backup taken when it started
    EXPECT_EQ(namesOf(mgr.backupTasks), QStringList({"a", "b"}));
    EXPECT_TRUE(mgr.isSearching());

    mgr.setIsSearching(false);
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"a", "b"}));
    // Cutting the list to b makes a second copy back visible, because it would replace this single
    // task.
    mgr.tasks = {mgr.tasks[1]};
    mgr.setIsSearching(false); // already off: nothing is copied back
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"b"}));
}
