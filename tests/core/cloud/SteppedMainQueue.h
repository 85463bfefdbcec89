#pragma once

#include "services/MainQueue.h"

#include <deque>
#include <mutex>

namespace quenzo::test {

// A main queue that runs its jobs only when the test drains it, in the order posted.
class SteppedMainQueue : public MainQueue {
public:
    void post(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }

    // Runs jobs, including those posted meanwhile, until none is left; returns how many ran.
    size_t drain() {
        size_t ran = 0;
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    return ran;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            running_ = true;
            job();
            running_ = false;
            ++ran;
        }
    }

    size_t pending() const {
        std::lock_guard lock(mutex_);
        return jobs_.size();
    }
    // True while a job of this queue runs: what "on the main thread" means in these tests.
    bool running() const { return running_; }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
};

} // namespace quenzo::test
