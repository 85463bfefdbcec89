/*
 * Sends text messages over real HTTPS connections to servers on the loopback interface and checks
 * both the bytes that arrive and the outcome that is reported. The fixture fills in the gateway
 * settings; a test then starts its server, creates a transport that leads there and calls sendSMS.
 * The return value says whether the message was sent, and the text of a failure is left in the
 * shared sendState(), which is cleared before each test. Further cases cover time-outs,
 * certificates, redirects and the proxy, and some of them drive a transport directly.
 */
#include "HttpsTestServer.h"
#include "LoopbackHttpsTransport.h"
#include "MemorySettings.h"
#include "QtPrinters.h"
#include "SilentListener.h"
#include "model/TaskManager.h"
#include "platform/sms/CurlHttpTransport.h"
#include "services/Diagnostics.h"
#include "services/Services.h"
#include "sms/SendSMS.h"
#include "sms/SendState.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <set>

using namespace quenzo;
using namespace quenzo::sms;
using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::LoopbackHttpsTransport;

namespace {

class GatewayHttps : public testing::Test {
protected:
    void SetUp() override {
        setDiagnosticsEnabled(false);
        // The values hold characters that need care: the dot of the SID becomes %2E in the path,
        // the plus of the number becomes %2B in the body, and the secret contains the colon that
        // also separates user and password in Basic credentials.
        tskMgr().setTwilioSID("AC0123.x");
        tskMgr().setTwilioSecret("s3cr:et");
        tskMgr().setTwilioSendingPhoneNo("+15550100");
        sendState().setLastResponse("");
    }
    void TearDown() override { setDiagnosticsEnabled(true); }

    // Sends one message and measures how long the call took.
    bool timedSend(std::chrono::milliseconds& took) {
        // The steady clock is used because a change of the system time during the call would
        // distort the result.
        const auto start = std::chrono::steady_clock::now();
        const bool sent = sendSMS("Hello", "+4930123");
        took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        return sent;
    }

    test::MemorySettings settings;
};

} // namespace

TEST_F(GatewayHttps, SendsExactlyTheRequest) {
    HttpsTestServer server;
    LoopbackHttpsTransport transport(server);
    server.reply(201, R"({"sid": "SM1", "status": "queued"})");
    // 161 characters.
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The first part has 13 characters, so 148 smileys make 161. The body expected below has 147,
    // a cut at 160. A smiley takes two UTF-16 units in a QString, so the limit cannot be counted
    // with size().
    const QString text = "a b+c=d~e%f&\n" + smiley.repeated(148);

    // Unescaped, the ampersand and equals sign in this number would add a form field named x to
    // the request.
    EXPECT_TRUE(sendSMS(text, "+49 30&x=1"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpsTestServer::Request& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/2010-04-01/Accounts/AC0123%2Ex/SMS/Messages");
    EXPECT_EQ(r.version, "HTTP/1.1");
    std::set<std::string> names;
    for (const auto& header : r.headers) {
        names.insert(header.first);
    }
    // Compares the complete set of names, so a header that libcurl adds on its own, such as
    // Accept, fails the test.
    EXPECT_EQ(names,
              (std::set<std::string>{"Authorization", "Content-Length", "Content-Type", "Host"}));
    // The set above hides repeated headers; comparing with a list of one value also shows that the
    // header was sent once. The name is the public host's, although the connection goes to the
    // loopback.
    EXPECT_EQ(r.header("Host"), std::vector<std::string>{"api.twilio.com"});
    EXPECT_EQ(r.header("Authorization"),
              std::vector<std::string>{"Basic " +
                                       QByteArray("AC0123.x:s3cr:et").toBase64().toStdString()});
    EXPECT_EQ(r.header("Content-Type"),
              std::vector<std::string>{"application/x-www-form-urlencoded"});
    const std::string body = "From=%2B15550100&To=%2B49+30%26x%3D1&Body=a+b%2Bc%3Dd%7Ee%25f%26%0A" +
                             QByteArray("%F0%9F%98%80").repeated(147).toStdString();
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.header("Content-Length"), std::vector<std::string>{std::to_string(body.size())});
    EXPECT_EQ(sendState().lastResponse(), "");
}

TEST_F(GatewayHttps, OneCharacterOfAMegabyteGoesWholeWithoutAskingToContinue) {
    HttpsTestServer server;
    LoopbackHttpsTransport transport(server);
    // U+0301 is a combining accent, so all 200000 of them join the "a" into one character and the
    // text counts as two. Encoded as %CC%81 they make 1,200,000 bytes, which must not be cut.
    const QString accents(200000, QChar(0x0301));
    EXPECT_TRUE(sendSMS("a" + accents + "b", "+4930123"))
        << sendState().lastResponse().toStdString();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // For large bodies libcurl by default sends "Expect: 100-continue" and waits for the server's
    // consent before the body.
    EXPECT_TRUE(requests[0].header("Expect").empty());
    EXPECT_EQ(requests[0].body, "From=%2B15550100&To=%2B4930123&Body=a" +
                                    QByteArray("%CC%81").repeated(200000).toStdString() + "b");
}

TEST_F(GatewayHttps, ReportsTheTrueOutcomeOfEachReply) {
    HttpsTestServer server;
    LoopbackHttpsTransport transport(server);
    // A 2xx status with an empty or readable body counts as sent and leaves no text. A failure
    // keeps the body, or the status when there is none. In the last row \xC3 opens a two-byte
    // UTF-8 sequence that never ends, so even status 200 is a failure.
    const struct {
        int status;
        QByteArray body;
        bool sent;
        QString lastResponse;
    } cases[] = {
        {200, R"({"status": "queued"})", true, ""},
        {401, R"({"code": 20003, "message": "Authenticate"})", false,
         R"({"code": 20003, "message": "Authenticate"})"},
        {200, "", true, ""},
        {404, "", false, "HTTP 404"},
        {200, "queued \xC3", false, "HTTP 200: reply is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        sendState().setLastResponse("");
        server.reply(c.status, c.body);
        EXPECT_EQ(sendSMS("Hello", "+4930123"), c.sent) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(sendState().lastResponse(), c.lastResponse) << c.status;
    }
    // One request per row: a failed message is not sent a second time.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(GatewayHttps, FollowsNoRedirect) {
    HttpsTestServer server;
    LoopbackHttpsTransport transport(server);
    // Clients that follow redirects usually turn a POST into a GET on 302 but repeat it with its
    // body on 307, so both are tried.
    for (const int status : {302, 307}) {
        server.handle([status](const httplib::Request& request, httplib::Response& response) {
            // Answers with success, so a followed redirect would show up as a sent message as well
            // as an extra request.
            if (request.path == "/moved") {
                response.status = 201;
                return;
            }
            response.status = status;
            response.set_header("Location", "https://api.twilio.com/moved");
        });
        EXPECT_FALSE(sendSMS("Hello", "+4930123")) << status;
        EXPECT_EQ(sendState().lastResponse(), "HTTP " + QString::number(status));
    }
    // The credentials went to the first address only, once per message.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_NE(r.target, "/moved");
    }
}

TEST_F(GatewayHttps, AServerThatNeverAnswersEndsAtTheTimeOut) {
    test::SilentListener listener;
    test::TestAuthority authority;
    LoopbackHttpsTransport transport(listener.port(), authority.certificateFile(), 1s);
    std::chrono::milliseconds took{};
    EXPECT_FALSE(timedSend(took));
    // The lower bound shows that the one-second limit ended the call and not an immediate
    // connection error. The upper bound is generous to allow for a slow machine.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(sendState().lastResponse().isEmpty());
    // The error text can reach the user, so it must not contain the start of the secret set in
    // SetUp.
    EXPECT_FALSE(sendState().lastResponse().contains("s3cr"))
        << sendState().lastResponse().toStdString();
}

TEST_F(GatewayHttps, RefusesACertificateItCannotTrust) {
    test::TestAuthority authority;
    test::TestAuthority stranger("Another CA");
    HttpsTestServer otherCA(authority.issue(HttpsTestServer::defaultHostName()),
                            authority.certificateFile());
    HttpsTestServer otherHost(authority.issue("sms.example.org"), authority.certificateFile());
    // Each row breaks one check only. The first server has the right host name but the client
    // trusts a different authority; the second is signed by the trusted authority but for another
    // name.
    const struct {
        const char* what;
        const HttpsTestServer& server;
        QString trusted;
    } cases[] = {
        {"a certificate from another authority", otherCA, stranger.certificateFile()},
        {"a certificate for another host name", otherHost, authority.certificateFile()},
    };
    for (const auto& c : cases) {
        sendState().setLastResponse("");
        LoopbackHttpsTransport transport(c.server.port(), c.trusted);
        EXPECT_FALSE(sendSMS("Hello", "+4930123")) << c.what;
        EXPECT_FALSE(sendState().lastResponse().isEmpty()) << c.what;
        // No request arrived, so the credentials were not sent before the certificate had been
        // checked.
        EXPECT_TRUE(c.server.requests().empty()) << c.what;
    }
}

TEST_F(GatewayHttps, SpeaksOnlyHttps) {
    HttpsTestServer server;
    CurlHttpTransport::Options options;
    options.caFile = server.caFile();
    options.environmentProxy = false;
    options.loopbackOnly = true;
    CurlHttpTransport curl(options);
    // Posts through the transport directly, since sendSMS takes only a text and a number and
    // offers no way to choose the scheme.
    const HttpReply reply =
        curl.post({"http://127.0.0.1:" + QByteArray::number(server.port()) + "/",
                   "Basic Og==", "application/x-www-form-urlencoded", ""});
    EXPECT_FALSE(reply.received);
    // The message has to name the protocol, which ties the failure to the scheme and not to some
    // other connection problem.
    EXPECT_TRUE(reply.error.contains("http")) << reply.error.toStdString();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GatewayHttps, TheTestTransportReachesNothingButItsMapping) {
    HttpsTestServer server;
    LoopbackHttpsTransport transport(server);
    HttpRequest elsewhere{"https://example.org/2010-04-01/Accounts/x/SMS/Messages",
                          "Basic Og==", "application/x-www-form-urlencoded", "From=&To=&Body="};
    HttpReply reply;
    // The transport reports a test failure when asked for an address outside its mapping. This
    // macro catches that expected failure and checks its text, so the test itself still passes.
    EXPECT_NONFATAL_FAILURE(reply = transport.post(elsewhere), "is mapped to the loopback");
    EXPECT_FALSE(reply.received);
    // The right host on another port is refused as well: the mapping covers host and port
    // together.
    elsewhere.url = "https://api.twilio.com:8443/";
    EXPECT_NONFATAL_FAILURE(reply = transport.post(elsewhere), "is mapped to the loopback");
    EXPECT_EQ(transport.refused(), 2);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GatewayHttps, TakesItsProxyFromTheEnvironment) {
    HttpsTestServer server;
    test::SilentListener proxy;
    qputenv("https_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
    // Either variable could exempt the host from the proxy, and libcurl reads both spellings.
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    CurlHttpTransport::Options options;
    options.caFile = server.caFile();
    // Were the proxy ignored, the mapping would take the request to the server, not to DNS.
    options.connectTo = {"api.twilio.com:443:127.0.0.1:" + QByteArray::number(server.port())};
    options.loopbackOnly = true;
    // The proxy does not answer, so the call runs until this limit; one second keeps the test
    // short.
    options.totalTimeout = 1s;
    CurlHttpTransport curl(options);
    Services::setHttpTransport(&curl);
    EXPECT_FALSE(sendSMS("Hello", "+4930123"));
    // The transport is a local object, so Services must let go of it before the function returns.
    Services::setHttpTransport(nullptr);
    qunsetenv("https_proxy");
    // The request waited for the silent proxy; nothing went to the server or anywhere else.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(sendState().lastResponse().isEmpty());
}
