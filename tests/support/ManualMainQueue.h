#pragma once

#include "services/MainQueue.h"
#include "services/Services.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace quenzo::test {

// A main queue that a test runs by hand: `post` (from any thread) only stores the job; `drain`
// runs the stored jobs on the calling thread. It installs itself for its lifetime.
//
//   ManualMainQueue queue;
//   ... code that posts ...
//   EXPECT_EQ(queue.pending(), 1);
//   queue.drain();
class ManualMainQueue : public MainQueue {
public:
    ManualMainQueue() { Services::setMainQueue(this); }
    ~ManualMainQueue() override { Services::setMainQueue(nullptr); }
    ManualMainQueue(const ManualMainQueue&) = delete;
    ManualMainQueue& operator=(const ManualMainQueue&) = delete;

    void post(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        posted_.notify_all();
    }

    // Runs the jobs in the order they were posted, also those that they post, until none is
    // left. Returns how many ran.
    int drain() {
        int ran = 0;
        while (runOne()) {
            ++ran;
        }
        return ran;
    }

    // Runs only the jobs posted before this call. Returns how many ran.
    int runPending() {
        const size_t count = pending();
        int ran = 0;
        for (size_t i = 0; i < count && runOne(); ++i) {
            ++ran;
        }
        return ran;
    }

    size_t pending() const {
        std::lock_guard lock(mutex_);
        return jobs_.size();
    }

    // Waits until at least `count` jobs are stored (posted from other threads) or the time is up.
    bool waitForPending(size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, timeout, [&] { return jobs_.size() >= count; });
    }

private:
    bool runOne() {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                return false;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        return true;
    }

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;
};

} // namespace quenzo::test
