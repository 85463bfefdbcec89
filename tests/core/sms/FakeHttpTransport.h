#pragma once

#include "services/HttpTransport.h"
#include "services/Services.h"

#include <QList>
#include <functional>
#include <mutex>
#include <vector>

namespace quenzo::test {

// A transport that records each request and answers from its script, then with `otherwise`.
// `during` runs inside each request, before the answer. Installs itself for its lifetime; safe
// from several threads.
class FakeHttpTransport : public HttpTransport {
public:
    FakeHttpTransport() { Services::setHttpTransport(this); }
    ~FakeHttpTransport() override { Services::setHttpTransport(nullptr); }
    FakeHttpTransport(const FakeHttpTransport&) = delete;
    FakeHttpTransport& operator=(const FakeHttpTransport&) = delete;

    HttpReply post(const HttpRequest& request) override {
        std::function<void()> hook;
        HttpReply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            hook = during;
            reply = script.isEmpty() ? otherwise : script.takeFirst();
        }
        if (hook) {
            hook();
        }
        return reply;
    }

    std::vector<HttpRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    QList<HttpReply> script;
    HttpReply otherwise{true, 201, R"({"status": "queued"})", {}};
    std::function<void()> during;

private:
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
};

inline HttpReply replyOf(int status, const QByteArray& body) {
    return {true, status, body, {}};
}
inline HttpReply noReply(const QString& why) {
    return {false, 0, {}, why};
}

} // namespace quenzo::test
