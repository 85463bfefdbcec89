/*
 * Drives sendSMS against a scripted transport and checks how each reply affects its return value,
 * the last response kept in sendState() and the pause that follows. A test puts replies in
 * `script`, and sendSMS reaches the fake through Services, where it installed itself when the
 * fixture was built. The last response and a stop request outlast a single send, so the fixture
 * sets the one before each test and clears the other after it.
 */
#include "FakeHttpTransport.h"
#include "MemorySettings.h"
#include "QtPrinters.h"
#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "sms/SendPause.h"
#include "sms/SendSMS.h"
#include "sms/SendState.h"

#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace quenzo;
using namespace quenzo::sms;
using namespace std::chrono_literals;
using test::noReply;
using test::replyOf;

namespace {

class GatewayReply : public testing::Test {
protected:
    void SetUp() override {
        setDiagnosticsEnabled(false);
        // A known starting value tells a send that leaves the last response alone from one that
        // replaces it.
        sendState().setLastResponse("earlier");
    }
    void TearDown() override {
        setDiagnosticsEnabled(true);
        // While a stop is set, sendSMS returns false without posting, so one left behind would
        // fail the sends of later tests.
        sendPause().clearStop();
    }

    // How long one send takes with `reply`.
    std::chrono::milliseconds timedSend(const HttpReply& reply) {
        // Replacing the whole script leaves exactly one reply, whatever an earlier call left over.
        transport.script = {reply};
        const auto start = std::chrono::steady_clock::now();
        sendSMS("x", "+1");
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    test::MemorySettings settings;
    test::FakeHttpTransport transport;
};

} // namespace

TEST_F(GatewayReply, DecidesWhetherTheMessageWentOut) {
    const QString unchanged = "earlier";
    // In these cases a message counts as sent when the status is 200 or 201, the body is valid
    // UTF-8 and it contains neither "error" nor "Error"; "ERROR 42" still passes. A failure stores
    // the body, or a text made from the status when the body is empty or unreadable, such as "HTTP
    // 503"; a success stores nothing.
    const struct {
        const char* what;
        HttpReply reply;
        bool sent;
        QString lastResponse;
    } cases[] = {
        {"queued", replyOf(201, R"({"status": "queued"})"), true, unchanged},
        {"200 with error", replyOf(200, "the error is here"), false, "the error is here"},
        {"200 with Error", replyOf(200, "<Error>21211</Error>"), false, "<Error>21211</Error>"},
        {"200 with only ERROR", replyOf(200, "ERROR 42"), true, unchanged},
        {"200 empty", replyOf(200, ""), true, unchanged},
        {"UTF-8 text",
         replyOf(200, "Gr\xC3\xBC\xC3\x9F"
                      "e"),
         true, unchanged},
        {"401", replyOf(401, R"({"message": "Authenticate"})"), false,
         R"({"message": "Authenticate"})"},
        {"503 empty", replyOf(503, ""), false, "HTTP 503"},
        {"redirect", replyOf(302, ""), false, "HTTP 302"},
        {"not UTF-8", replyOf(200, "ok \xFF\xFE"), false, "HTTP 200: reply is not UTF-8 text"},
        {"cut off at the end", replyOf(200, "ok \xE2\x82"), false,
         "HTTP 200: reply is not UTF-8 text"},
        {"overlong", replyOf(500, "\xC0\xAF"), false, "HTTP 500: reply is not UTF-8 text"},
        {"transport failure", noReply("Could not resolve host: api.twilio.com"), false,
         "Could not resolve host: api.twilio.com"},
    };
    for (const auto& c : cases) {
        // A failing case overwrites the last response, so it is put back before each send;
        // otherwise the next successful case would find the old failure.
        sendState().setLastResponse(unchanged);
        transport.script = {c.reply};
        EXPECT_EQ(sendSMS("x", "+1"), c.sent) << c.what;
        EXPECT_EQ(sendState().lastResponse(), c.lastResponse) << c.what;
    }
    EXPECT_TRUE(sendState().success()) << "the gateway client leaves the run's result alone";
}

TEST_F(GatewayReply, ATransportFailureReplacesAnEarlierErrorReply) {
    transport.script = {replyOf(200, "error: 21211"), noReply("Operation timed out")};
    EXPECT_FALSE(sendSMS("x", "+1"));
    EXPECT_EQ(sendState().lastResponse(), "error: 21211");
    EXPECT_FALSE(sendSMS("x", "+1"));
    EXPECT_EQ(sendState().lastResponse(), "Operation timed out");
}

TEST_F(GatewayReply, NoTransportInstalledFailsWithoutSending) {
    Services::setHttpTransport(nullptr);
    EXPECT_FALSE(sendSMS("x", "+1"));
    EXPECT_EQ(sendState().lastResponse(), "No HTTPS client is installed");
    Services::setHttpTransport(&transport);
}

TEST_F(GatewayReply, PausesForTheDelayAfterEveryReply) {
    // Zero and negative delays give no pause, and 300 gives at least 300 ms, after a failed
    // transport as well. The 200 ms limit leaves room for the send itself on a slow machine.
    tskMgr().setDelay(0);
    EXPECT_LT(timedSend(replyOf(201, "")), 200ms);
    tskMgr().setDelay(-5000);
    EXPECT_LT(timedSend(replyOf(201, "")), 200ms);
    tskMgr().setDelay(300);
    EXPECT_GE(timedSend(replyOf(201, "")), 300ms);
    EXPECT_GE(timedSend(noReply("Couldn't connect to server")), 300ms);
}

TEST_F(GatewayReply, TheDelayIsReadAfterTheReply) {
    tskMgr().setDelay(0);
    // The hook raises the delay from 0 to 300 while the request is under way; a delay read before
    // the post would still be 0, and the send would end too early.
    transport.during = [] { tskMgr().setDelay(300); };
    EXPECT_GE(timedSend(replyOf(201, "")), 300ms);
}

TEST_F(GatewayReply, AStopEndsAVeryLongPauseAtOnce) {
    // Far beyond any clock's range: clamped, not overflowed into no pause at all.
    tskMgr().setDelay(std::numeric_limits<qint64>::max());
    std::thread stopper([] {
        // The wait lets the send get into its pause first. A stop set before the send would keep
        // the message from starting, and the call would return well before 300 ms.
        std::this_thread::sleep_for(300ms);
        sendPause().requestStop();
    });
    const auto took = timedSend(replyOf(201, ""));
    stopper.join();
    EXPECT_GE(took, 300ms);
    // The limit is generous because it only has to tell a pause that was woken from one that runs
    // its full length.
    EXPECT_LT(took, 5s);
}

TEST_F(GatewayReply, NoMessageStartsOnceAStopIsAsked) {
    sendPause().requestStop();
    EXPECT_FALSE(sendSMS("x", "+1"));
    EXPECT_TRUE(transport.requests().empty());
    sendPause().clearStop();
    EXPECT_TRUE(sendSMS("x", "+1"));
    // Exactly one request shows that the refused message was not kept and sent once the stop was
    // cleared.
    EXPECT_EQ(transport.requests().size(), 1u);
}
