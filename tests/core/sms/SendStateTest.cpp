#include "FakeHttpTransport.h"
#include "QtPrinters.h"
#include "services/Diagnostics.h"
#include "sms/SendSMS.h"
#include "sms/SendState.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace quenzo;
using namespace quenzo::sms;

// Several senders, a settings pane and a monitor at once: every step is counted, and the last
// error text is always one whole reply.
TEST(SendState, IsSharedSafelyBetweenThreads) {
    setDiagnosticsEnabled(false);
    test::FakeHttpTransport transport;
    transport.otherwise = test::replyOf(200, "error: 30003 unreachable");
    constexpr int senders = 4;
    constexpr int messages = 25;
    std::atomic<bool> running{true};
    std::thread monitor([&] {
        while (running) {
            const QString text = sendState().lastResponse();
            EXPECT_TRUE(text.isEmpty() || text == "error: 30003 unreachable") << text.toStdString();
            (void)sendState().progressIndex();
            (void)sendState().noOfSchedules();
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
    for (std::thread& t : threads) {
        t.join();
    }
    running = false;
    monitor.join();
    setDiagnosticsEnabled(true);

    EXPECT_EQ(sendState().progressIndex(), senders * messages);
    EXPECT_EQ(sendState().noOfSchedules(), senders * messages);
    EXPECT_FALSE(sendState().success());
    EXPECT_EQ(transport.requests().size(), size_t(senders * messages));
}
