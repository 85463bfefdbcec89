/*
 * Jobs posted through Services::mainQueue() from a worker thread wait in the ManualMainQueue until
 * the test's own thread runs them, in the order they were posted.
 */
#include "ManualMainQueue.h"
#include "QtPrinters.h"
#include "services/Services.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

using namespace quenzo;
using quenzo::test::ManualMainQueue;

TEST(ManualMainQueue, JobsFromOtherThreadsRunInOrderOnTheThreadThatDrains) {
    ManualMainQueue queue;
    QStringList ran;
    const std::thread::id drainer = std::this_thread::get_id();
    std::thread worker([&] {
        Services::mainQueue().post([&] {
            ran << "first";
            EXPECT_EQ(std::this_thread::get_id(), drainer);
            Services::mainQueue().post([&] { ran << "posted by a job"; });
        });
        Services::mainQueue().post([&] { ran << "second"; });
    });
    ASSERT_TRUE(queue.waitForPending(2));
    worker.join();
    EXPECT_TRUE(ran.isEmpty());

    // runPending leaves the job that "first" posts while it runs, so it returns 2; the drain after
    // it finds that one job and returns 1.
    EXPECT_EQ(queue.runPending(), 2);
    EXPECT_EQ(ran, QStringList({"first", "second"}));
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, QStringList({"first", "second", "posted by a job"}));
    EXPECT_EQ(queue.pending(), 0u);
}
