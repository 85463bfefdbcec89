#pragma once

#include "TestAuthority.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quenzo::test {

// An HTTPS server on 127.0.0.1 (cpp-httplib) that records every request it gets and answers
// as the test says; by default 200 with an empty body. It runs from construction to
// destruction on a thread of its own. Reach it only through LoopbackHttpsTransport.
//
//   HttpsTestServer server;                  // a certificate for the gateway's host
//   LoopbackHttpsTransport transport(server);
//   server.reply(401, R"({"message": "Authenticate"})");
//   ... sms::sendSMS(...) ...
//   ASSERT_EQ(server.requests().size(), 1u);
//   EXPECT_EQ(server.requests()[0].target, "/2010-04-01/Accounts/AC1/SMS/Messages");
class HttpsTestServer {
public:
    struct Request {
        std::string method;
        // As sent: cpp-httplib leaves it undecoded.
        std::string target;
        std::string version;
        // Names and values as sent, ordered by name.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The values of the header `name` (any capitals).
        std::vector<std::string> header(const std::string& name) const;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Serves a certificate for `hostName` from an authority of its own (see caFile()).
    explicit HttpsTestServer(const QString& hostName = defaultHostName());
    // Serves `identity`, which the authority whose certificate is `caFile` issued.
    HttpsTestServer(const TestAuthority::Identity& identity, QString caFile);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int port() const { return port_; }
    // The certificate of the authority that issued the server's certificate.
    const QString& caFile() const { return caFile_; }
    // The host name the server's certificate is made for by default: the gateway's.
    static QString defaultHostName();

    // Every later request is answered with `status` and exactly the bytes of `body`.
    void reply(int status, const QByteArray& body,
               const std::string& contentType = "application/json");
    // Every later request is answered by `handler` (on the server's thread).
    void handle(Handler handler);

    // The requests so far, in the order they arrived.
    std::vector<Request> requests() const;

private:
    void start(const TestAuthority::Identity& identity);
    void serve(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<TestAuthority> authority_;
    QString caFile_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<Request> requests_;
};

} // namespace quenzo::test
