/*
 * Tests the operations on the manager's selected task, from selecting and reading it to editing,
 * moving, cloning, hiding and removing it. The selection is a plain index: it does not follow a
 * task that moves or goes away, and outside the list it yields a blank task and leaves the tasks
 * unchanged. During a search the index refers to the full list in backupTasks, while tasks holds
 * only the hits. The tests imitate a search by switching the state on first and then assigning
 * tasks by hand.
 */
#include "TaskFixtures.h"

#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::add;
using quenzo::test::keysOf;
using quenzo::test::namesOf;

namespace {

// A manager holding tasks keyed and named k0, k1, ... in that order.
void fill(TaskManager& mgr, int count) {
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        add(mgr, {.key = key, .name = key});
    }
}

// Checks the task returned when nothing valid is selected. The date and due fields are left out
// because they come from the clock, and the times are compared with the manager's current
// defaults, which change as tasks are added or edited.
void expectBlank(const task& t, const TaskManager& mgr) {
    // The five fields in which the blank task differs from a default-built one.
    EXPECT_EQ(t.key, "");
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.desc, "");
    EXPECT_EQ(t.statusName, "");
    EXPECT_EQ(t.priorityName, "");
    // The others take their defaults, the times those of the manager.
    EXPECT_EQ(t.client, "UnAssigned");
    EXPECT_EQ(t.teamMember, "UnAssigned");
    EXPECT_TRUE(t.color.empty);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.priority, 0);
    EXPECT_FALSE(t.hidden);
    EXPECT_EQ(t.startHour, mgr.defaultStartHour);
    EXPECT_EQ(t.startMin, mgr.defaultStartMin);
    EXPECT_EQ(t.endHour, mgr.defaultEndHour);
    EXPECT_EQ(t.endMin, mgr.defaultEndMin);
}

} // namespace

TEST(SetSelected, LastTaskWithTheKeyWinsAndAnUnknownKeySelectsNothing) {
    TaskManager mgr;
    add(mgr, {.key = "k1", .name = "first"});
    add(mgr, {.key = "k2"});
    add(mgr, {.key = "k1", .name = "second"});

    // The key k1 stands at index 0 and at index 2, and the later one is expected.
    EXPECT_EQ(mgr.setSelected("k1"), 2);
    EXPECT_EQ(mgr.getSelectedTask().name, "second");

    // Keys are compared with case. A failed lookup does not keep the earlier selection of 2 but
    // replaces it with -1.
    EXPECT_EQ(mgr.setSelected("K1"), -1);
    EXPECT_EQ(mgr.selected, -1);
    expectBlank(mgr.getSelectedTask(), mgr);
}

TEST(SetSelected, DuringASearchFindsATaskOfTheFullListThatIsNoHit) {
    TaskManager mgr;
    fill(mgr, 3);
    // The search has to be switched on first, because that fills backupTasks, from which the next
    // line takes the hit.
    mgr.setIsSearching(true);
    mgr.tasks = {mgr.backupTasks[2]};

    // With a single hit in tasks, index 1 can only refer to the full list.
    EXPECT_EQ(mgr.setSelected("k1"), 1);
    EXPECT_EQ(mgr.getSelectedTask().key, "k1");
}

TEST(SelectedTask, BlankTaskFollowsTheDefaultTimes) {
    TaskManager mgr;
    // The blank task takes its date and due time from the clock, so they are bracketed by two
    // readings instead of compared with a fixed value.
    const QDateTime before = QDateTime::currentDateTime();
    const task blank = mgr.getSelectedTask();
    const QDateTime after = QDateTime::currentDateTime();
    expectBlank(blank, mgr);
    EXPECT_EQ(blank.startHour, 8);
    EXPECT_EQ(blank.endHour, 17);
    EXPECT_LE(before, blank.date);
    EXPECT_LE(blank.due, after);

    // Adding a task makes its times the defaults but does not select it, so the next read is still
    // a blank task, now running from 9:30 to 11:15.
    add(mgr, {.startHour = 9, .startMin = 30, .endHour = 11, .endMin = 15});
    const task later = mgr.getSelectedTask();
    EXPECT_EQ(later.startHour, 9);
    EXPECT_EQ(later.startMin, 30);
    EXPECT_EQ(later.endHour, 11);
    EXPECT_EQ(later.endMin, 15);
}

TEST(SelectedTask, WithoutAValidSelectionNothingChanges) {
    // With three tasks the valid indices are 0 to 2, so 3 is the first one past the end. A new
    // manager for each value keeps the cases apart.
    for (qint64 selection : {qint64(-1), qint64(3), qint64(4), qint64(-2)}) {
        SCOPED_TRACE(selection);
        TaskManager mgr;
        fill(mgr, 3);
        mgr.selected = selection;

        expectBlank(mgr.getSelectedTask(), mgr);
        EXPECT_FALSE(mgr.getHiddenSelected());
        mgr.closeSelected();
        mgr.cloneSelected();
        mgr.hideSelected();
        mgr.unhideSelected();
        mgr.swapSelected(true);
        mgr.swapSelected(false);
        mgr.removeSelected();

        // The key list would show a clone as an extra key, a removal as a missing one and a swap
        // as a changed order; the loop below covers closing and hiding.
        EXPECT_EQ(keysOf(mgr.tasks), QStringList({"k0", "k1", "k2"}));
        for (const task& t : mgr.tasks) {
            EXPECT_EQ(t.status, 0);
            EXPECT_FALSE(t.hidden);
        }
        EXPECT_EQ(mgr.selected, selection);
    }
}

TEST(EditSelectedTask, WithoutASelectionSetsOnlyTheDefaultTimes) {
    TaskManager mgr;
    fill(mgr, 2);
    mgr.selected = -1;
    // The times are taken over as defaults before or without any task being written, so a later
    // blank task would run from 6:10 to 7:20.
    mgr.editSelectedTask({}, "edited", "d", {}, {}, 1, 1, "s", "p", 6, 10, 7, 20, "c", "m");

    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"k0", "k1"}));
    EXPECT_EQ(mgr.defaultStartHour, 6);
    EXPECT_EQ(mgr.defaultStartMin, 10);
    EXPECT_EQ(mgr.defaultEndHour, 7);
    EXPECT_EQ(mgr.defaultEndMin, 20);
}

TEST(EditSelectedTask, WritesFifteenFieldsAndKeepsKeyAndHidden) {
    TaskManager mgr;
    fill(mgr, 2);
    mgr.setSelected("k1");
    // Neither the key nor the hidden flag is an argument of the edit. Hiding the task first makes
    // the check meaningful, since an edit that reset the flag to its default would then fail.
    mgr.hideSelected();
    const QDateTime date = quenzo::test::at(2025, 1, 2, 3, 4);
    const QDateTime due = quenzo::test::at(2025, 2, 3, 4, 5);
    mgr.editSelectedTask(date, "Name", "Desc", TaskColor::rgba(0.5, 0.5, 0.5, 1), due, 2, 3,
                         "Waiting", "High", 6, 7, 18, 19, "Client", "Member");

    const task t = mgr.tasks[1];
    EXPECT_EQ(t.key, "k1");
    EXPECT_TRUE(t.hidden);
    EXPECT_EQ(t.date, date);
    EXPECT_EQ(t.name, "Name");
    EXPECT_EQ(t.desc, "Desc");
    EXPECT_EQ(t.color, TaskColor::rgba(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(t.due, due);
    EXPECT_EQ(t.status, 2);
    EXPECT_EQ(t.priority, 3);
    EXPECT_EQ(t.statusName, "Waiting");
    EXPECT_EQ(t.priorityName, "High");
    EXPECT_EQ(t.startHour, 6);
    EXPECT_EQ(t.startMin, 7);
    EXPECT_EQ(t.endHour, 18);
    EXPECT_EQ(t.endMin, 19);
    EXPECT_EQ(t.client, "Client");
    EXPECT_EQ(t.teamMember, "Member");
    EXPECT_EQ(mgr.tasks[0].name, "k0");
    EXPECT_EQ(mgr.defaultEndMin, 19);
}

TEST(SwapSelected, AtTheEndsNothingMovesAndTheSelectionStays) {
    struct Case {
        int count;
        const char* key;
        bool upper;
    };
    // The first task going up, the last going down and a lone task in either direction have no
    // neighbour to change places with.
    for (const Case c :
         {Case{3, "k0", true}, Case{3, "k2", false}, Case{1, "k0", true}, Case{1, "k0", false}}) {
        SCOPED_TRACE(std::string(c.key) + (c.upper ? " up" : " down"));
        TaskManager mgr;
        fill(mgr, c.count);
        const QStringList before = keysOf(mgr.tasks);
        const qint64 index = mgr.setSelected(c.key);
        mgr.swapSelected(c.upper);
        EXPECT_EQ(keysOf(mgr.tasks), before);
        EXPECT_EQ(mgr.getSelectedTaskIndex(), index);
    }
}

TEST(SwapSelected, MovesTheTaskAndLeavesTheSelectionForTheCallerToFollow) {
    TaskManager mgr;
    fill(mgr, 5);
    mgr.setSelected("k3");

    mgr.swapSelected(true);
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"k0", "k1", "k3", "k2", "k4"}));
    // The index stays at 3, which now names k2. The caller has to select k3 again, at 2, or the
    // next swap would move the wrong task.
    EXPECT_EQ(mgr.getSelectedTaskIndex(), 3);
    EXPECT_EQ(mgr.setSelected("k3"), 2);

    mgr.swapSelected(false);
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"k0", "k1", "k2", "k3", "k4"}));
    EXPECT_EQ(mgr.getSelectedTaskIndex(), 2);
    EXPECT_EQ(mgr.setSelected("k3"), 3);
}

TEST(SelectedTask, DuringASearchEveryOperationChangesTheFullListOnly) {
    TaskManager mgr;
    fill(mgr, 4);
    mgr.setIsSearching(true);
    mgr.tasks = {mgr.backupTasks[1], mgr.backupTasks[3]}; // the hits

    // The task k2 is not among the hits, so any change to tasks below would mean that an operation
    // used the wrong list.
    mgr.setSelected("k2");
    mgr.closeSelected();
    mgr.hideSelected();
    mgr.swapSelected(true);
    // The swap moved k2 from index 2 to 1 and left the selection on k1, so k2 is selected again
    // before it is cloned.
    mgr.setSelected("k2");
    mgr.cloneSelected();

    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"k1", "k3"}));
    for (const task& hit : mgr.tasks) {
        EXPECT_EQ(hit.status, 0);
        EXPECT_FALSE(hit.hidden);
    }
    ASSERT_EQ(mgr.backupTasks.size(), 5);
    // Names are compared instead of keys because the clone at the end has a new key but keeps the
    // name k2.
    EXPECT_EQ(namesOf(mgr.backupTasks), QStringList({"k0", "k2", "k1", "k3", "k2"}));
    EXPECT_EQ(mgr.backupTasks[1].status, 1);
    EXPECT_TRUE(mgr.backupTasks[1].hidden);

    // Ending the search copies the full list over the hits, which is how the changes made
    // meanwhile reach tasks.
    mgr.setIsSearching(false);
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"k0", "k2", "k1", "k3", "k2"}));
    EXPECT_EQ(mgr.tasks[1].statusName, "Closed");
}

TEST(CloneSelected, CopyOfAHiddenClosedTaskIsHiddenClosedWithANewKeyAtTheEnd) {
    TaskManager mgr;
    fill(mgr, 2);
    add(mgr, {.key = "src",
              .name = "Source",
              .status = 1,
              .statusName = "Closed",
              .hidden = true,
              .startHour = 10,
              .startMin = 5,
              .endHour = 12,
              .endMin = 50});
    // Adding this task sets the defaults to 8:00 and 9:00, so the 10 and 50 checked at the end can
    // only come from cloning.
    add(mgr, {.key = "last", .startHour = 8, .startMin = 0, .endHour = 9, .endMin = 0});
    mgr.setSelected("src");

    mgr.cloneSelected();
    ASSERT_EQ(mgr.tasks.size(), 5);
    const task copy = mgr.tasks.last();
    EXPECT_NE(copy.key, "src");
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(copy.key.size(), 36);
    EXPECT_EQ(copy.name, "Source");
    EXPECT_TRUE(copy.hidden);
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(copy.statusName, "Closed");
    // The selection stays on the source at index 2 and does not move to the copy at index 4.
    EXPECT_EQ(mgr.selected, 2);
    EXPECT_EQ(mgr.defaultStartHour, 10);
    EXPECT_EQ(mgr.defaultEndMin, 50);
}

TEST(CloseSelected, SetsClosedAlsoOnAClosedTask) {
    TaskManager mgr;
    add(mgr, {.key = "k", .status = 2, .statusName = "Waiting"});
    mgr.setSelected("k");
    mgr.closeSelected();
    // The second call shows that closing sets the status to 1 and does not toggle it.
    mgr.closeSelected();
    EXPECT_EQ(mgr.tasks[0].status, 1);
    EXPECT_EQ(mgr.tasks[0].statusName, "Closed");
}

TEST(RemoveSelected, TheSelectionKeepsItsNumber) {
    TaskManager mgr;
    fill(mgr, 3);
    mgr.setSelected("k1");
    mgr.removeSelected();
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"k0", "k2"}));
    // Removing index 1 lets k2 slide into its place, so the unchanged selection now means k2, and
    // a second removal takes that task.
    EXPECT_EQ(mgr.getSelectedTask().key, "k2");

    mgr.removeSelected(); // the last task: the selection now points past the end
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"k0"}));
    EXPECT_EQ(mgr.selected, 1);
    EXPECT_EQ(mgr.getSelectedTask().key, "");
}

TEST(RemoveAll, DuringASearchEmptiesBothListsAndTheSearchGoesOn) {
    TaskManager mgr;
    fill(mgr, 3);
    mgr.setFilter(6);
    mgr.setIsSearching(true);
    mgr.searchTerm = "k";
    mgr.setSelected("k1");

    mgr.removeAll();
    // Both lists have to be emptied: if backupTasks kept its tasks, ending the search would bring
    // them back.
    EXPECT_TRUE(mgr.tasks.isEmpty());
    EXPECT_TRUE(mgr.backupTasks.isEmpty());
    EXPECT_TRUE(mgr.isSearching());
    EXPECT_EQ(mgr.searchTerm, "k");
    EXPECT_EQ(mgr.selected, 1);
    EXPECT_EQ(mgr.tasksInView.size(), 3); // until the view is rebuilt
}

TEST(HideSelected, HideThenUnhideAndTheFlagReportsEachState) {
    TaskManager mgr;
    fill(mgr, 2);
    mgr.setSelected("k1");
    EXPECT_FALSE(mgr.getHiddenSelected());
    mgr.hideSelected();
    EXPECT_TRUE(mgr.getHiddenSelected());
    // The flag is read through the selection and from the task itself, so the getter and the field
    // must agree. The last check shows that the neighbour k0 was not touched.
    EXPECT_TRUE(mgr.tasks[1].hidden);
    mgr.unhideSelected();
    EXPECT_FALSE(mgr.getHiddenSelected());
    EXPECT_FALSE(mgr.tasks[1].hidden);
    EXPECT_FALSE(mgr.tasks[0].hidden);
}
