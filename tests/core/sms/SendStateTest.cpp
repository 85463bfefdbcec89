/*
 * Runs four sender threads against a fake transport while a monitor thread samples the shared send
 * state and queues checks for the test thread. The test thread drains that queue until a joiner
 * thread reports the senders done. The totals are compared only after all threads have ended.
 */
#include "sms/SendState.h"
#include "FakeHttpTransport.h"
#include "ManualMainQueue.h"
#include "QtPrinters.h"
#include "services/Diagnostics.h"
#include "sms/SendSMS.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace quenzo;
using namespace quenzo::sms;

// Several senders, a monitor that posts progress to the main thread and the main thread reading
// it, all at once: every step is counted, and the last error text is always one whole reply.
TEST(SendState, IsSharedSafelyBetweenThreads) {
    setDiagnosticsEnabled(false);
    test::ManualMainQueue mainQueue;
    test::FakeHttpTransport transport;
    // The status is 200, so only the body marks the send as failed.
    transport.otherwise = test::replyOf(200, "error: 30003 unreachable");
    constexpr int senders = 4;
    constexpr int messages = 25;
    std::atomic<bool> sending{true};
    // Needs no lock: only the queued blocks touch it, and they run where the queue is drained.
    int shown = 0;
    std::thread monitor([&] {
        while (sending) {
            const int steps = sendState().progressIndex();
            mainQueue.post([steps, &shown] {
                // One monitor posts the samples in the order it read them, so a smaller value
                // would mean a lost step.
                EXPECT_GE(steps, shown);
                shown = steps;
                const QString text = sendState().lastResponse();
                EXPECT_TRUE(text.isEmpty() || text == "error: 30003 unreachable")
                    << text.toStdString();
            });
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([] {
            for (int m = 0; m < messages; ++m) {
                sendState().addSchedule();
                sendState().setSuccess(sendSMS("x", "+1"));
                sendState().addProgress();
            }
        });
    }
    // Joining on a separate thread leaves this one free to drain while the senders work.
    std::thread joiner([&] {
        for (std::thread& t : threads) {
            t.join();
        }
        sending = false;
    });
    while (sending) {
        mainQueue.drain();
    }
    joiner.join();
    monitor.join();
    // The monitor may have posted after the loop's last drain; its blocks refer to `shown`, so
    // they run here.
    mainQueue.drain();
    setDiagnosticsEnabled(true);

    // 4 senders with 25 messages each give 100; a lost update would leave less.
    EXPECT_EQ(sendState().progressIndex(), senders * messages);
    EXPECT_EQ(sendState().noOfSchedules(), senders * messages);
    EXPECT_FALSE(sendState().success());
    EXPECT_EQ(transport.requests().size(), size_t(senders * messages));
}
