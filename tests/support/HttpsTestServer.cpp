/*
 * Both constructors end in start(), which binds a free loopback port and runs the server's loop on
 * a thread that the object owns. A request on that thread goes through serve(), which records it
 * and then calls the handler set at that moment. The recorded requests and the handler are shared
 * with the test's thread, so both are touched only under mutex_.
 */
#include "HttpsTestServer.h"

#include "sms/GatewayRequest.h"

#include <chrono>
#include <set>
#include <stdexcept>
#include <strings.h>

namespace quenzo::test {

// Collects repeated headers one by one, so a test can tell a header sent twice from one sent once;
// the result is empty when the header is absent.
std::vector<std::string> HttpsTestServer::Request::header(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            values.push_back(value);
        }
    }
    return values;
}

QString HttpsTestServer::defaultHostName() {
    return QString::fromLatin1(sms::gatewayHost);
}

// The authority is kept as a member because its temporary folder holds the certificate, the key
// and caFile_; the files go when it does.
HttpsTestServer::HttpsTestServer(const QString& hostName)
    : authority_(std::make_unique<TestAuthority>()) {
    caFile_ = authority_->certificateFile();
    start(authority_->issue(hostName));
}

HttpsTestServer::HttpsTestServer(const TestAuthority::Identity& identity, QString caFile)
    : caFile_(std::move(caFile)) {
    start(identity);
}

void HttpsTestServer::start(const TestAuthority::Identity& identity) {
    // A handler must be in place before the thread starts: calling an empty std::function throws.
    reply(200, {});
    const QByteArray certificate = identity.certificateFile.toLocal8Bit();
    const QByteArray key = identity.keyFile.toLocal8Bit();
    server_ = std::make_unique<httplib::SSLServer>(certificate.constData(), key.constData());
    if (!server_->is_valid()) {
        throw std::runtime_error("the test HTTPS server cannot use its certificate");
    }
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        this->serve(request, response);
    };
    // Read by hand: cpp-httplib refuses form bodies above 8 KiB when it reads them itself.
    const auto serveWithBody = [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& read) {
        // The incoming request is const and has no body yet, so a copy gathers the pieces;
        // returning true asks for the next one.
        httplib::Request whole = request;
        read([&whole](const char* data, size_t length) {
            whole.body.append(data, length);
            return true;
        });
        this->serve(whole, response);
    };
    server_->Post(".*", serveWithBody);
    server_->Put(".*", serveWithBody);
    server_->Get(".*", serve);
    server_->Delete(".*", serve);
    // Bound here and not on the thread, so port() is known when the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the test HTTPS server cannot listen on 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the loop runs would be lost, and the loop would never end.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_->is_running()) {
        throw std::runtime_error("the test HTTPS server did not start");
    }
}

// stop() makes the loop return, so it has to come before join(). The thread must end here, because
// mutex_, handler_ and requests_ are destroyed before thread_.
HttpsTestServer::~HttpsTestServer() {
    if (server_) {
        server_->stop();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HttpsTestServer::reply(int status, const QByteArray& body, const std::string& contentType) {
    const std::string bytes = body.toStdString();
    handle([status, bytes, contentType](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(bytes, contentType.c_str());
    });
}

// Takes effect from the next request; one already being answered keeps the copy that serve() made.
void HttpsTestServer::handle(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<HttpsTestServer::Request> HttpsTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpsTestServer::serve(const httplib::Request& request, httplib::Response& response) {
    Request seen{request.method, request.target, request.version, {}, request.body};
    for (const auto& header : request.headers) {
        // cpp-httplib adds the socket's addresses as headers of its own.
        static const std::set<std::string> added{"LOCAL_ADDR", "LOCAL_PORT", "REMOTE_ADDR",
                                                 "REMOTE_PORT"};
        if (!added.count(header.first)) {
            seen.headers.push_back(header);
        }
    }
    // Recorded before it is answered, so a client that has its reply finds the request in
    // requests(). The handler runs on a copy outside the lock, so it may call reply() or
    // requests() itself without a deadlock.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(seen));
        handler = handler_;
    }
    handler(request, response);
}

} // namespace quenzo::test
