#pragma once

#include "platform/sms/CurlHttpTransport.h"
#include "services/HttpTransport.h"

#include <QString>
#include <atomic>
#include <chrono>

namespace quenzo::test {

class HttpsTestServer;

// The application's libcurl transport, able to reach only a test server on 127.0.0.1: the
// gateway's host is mapped to 127.0.0.1 and the server's port, only the server's authority is
// trusted and no proxy is used. A request for any other host or port fails the test at once
// and is never sent; the socket layer refuses every address but 127.0.0.1 as well. Installs
// itself as the HTTP transport for its lifetime.
//
//   HttpsTestServer server;
//   LoopbackHttpsTransport transport(server);
//   EXPECT_TRUE(sms::sendSMS("Hello", "+15550100"));
class LoopbackHttpsTransport : public HttpTransport {
public:
    explicit LoopbackHttpsTransport(const HttpsTestServer& server);
    // Maps the gateway's host to `port`, trusts only `caFile` and gives up after `totalTimeout`.
    LoopbackHttpsTransport(int port, const QString& caFile,
                           std::chrono::milliseconds totalTimeout = std::chrono::seconds(60));
    ~LoopbackHttpsTransport() override;
    LoopbackHttpsTransport(const LoopbackHttpsTransport&) = delete;
    LoopbackHttpsTransport& operator=(const LoopbackHttpsTransport&) = delete;

    HttpReply post(const HttpRequest& request) override;

    // Requests refused because they were not for the mapped host.
    int refused() const { return refused_; }

private:
    QString host_;
    CurlHttpTransport curl_;
    std::atomic<int> refused_{0};
};

} // namespace quenzo::test
