#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

namespace quenzo {
class MainQueue;
}

namespace quenzo::cloud {

// The real outcome of one top-level cloud operation. It counts the answers still awaited (plus
// one while the operation is still issuing requests); when the last is in it prints one summary
// line and hands the completion to the main queue: true only if nothing failed. Safe from any
// thread.
class Outcome {
public:
    Outcome(QString label, MainQueue& mainQueue, std::function<void(bool)> completion);
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;

    // One more answer is awaited; call before issuing the request.
    void expect();
    // An awaited answer has been handled (after any request it issued has been expected).
    void answered();
    // The operation has issued its first requests.
    void issued() { answered(); }
    void fail(const QString& why);

private:
    void finish();

    const QString label_;
    MainQueue& mainQueue_;
    std::function<void(bool)> completion_;
    std::atomic<int> pending_{1};
    std::mutex mutex_;
    int failures_ = 0;
    QString firstFailure_;
};

} // namespace quenzo::cloud
