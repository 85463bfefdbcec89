/*
 * Checks the values a new task starts with, and that its start and end times come from the shared
 * task manager at the moment of construction.
 */
#include "model/TaskManager.h"

#include <gtest/gtest.h>

using namespace quenzo;

TEST(TaskRecord, FreshTaskTakesEveryDefault) {
    const QDateTime before = QDateTime::currentDateTime();
    const task t;
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(t.key, "NoKey");
    EXPECT_EQ(t.name, "Unnamed");
    EXPECT_EQ(t.desc, "UnDescribed");
    EXPECT_EQ(t.client, "UnAssigned");
    EXPECT_EQ(t.teamMember, "UnAssigned");
    EXPECT_TRUE(t.color.empty);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.priority, 0);
    EXPECT_EQ(t.statusName, "NoStatus");
    EXPECT_EQ(t.priorityName, "NoPriority");
    EXPECT_FALSE(t.hidden);
    EXPECT_LE(before, t.date);
    EXPECT_LE(t.due, after);
    EXPECT_EQ(t.startHour, 8);
    EXPECT_EQ(t.startMin, 0);
    EXPECT_EQ(t.endHour, 17);
    EXPECT_EQ(t.endMin, 0);
}

TEST(TaskRecord, TimesFollowTheManagerAtConstruction) {
    const task earlier;
    // Adding a task that runs from 9:30 to 11:15 changes the times later default tasks begin with;
    // `earlier` was built before this call and keeps its 8.
    tskMgr().addTask({}, {}, "n", "d", {}, {}, 0, 0, "", "", false, 9, 30, 11, 15, "", "");
    const task later;

    EXPECT_EQ(earlier.startHour, 8);
    EXPECT_EQ(later.startHour, 9);
    EXPECT_EQ(later.startMin, 30);
    EXPECT_EQ(later.endHour, 11);
    EXPECT_EQ(later.endMin, 15);
}
