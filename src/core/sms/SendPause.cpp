/*
 * Implements an interruptible delay: the stop flag and the condition variable share one mutex, so
 * a stop cannot slip in unnoticed between the check and the wait.
 */
#include "sms/SendPause.h"

#include <algorithm>

namespace quenzo::sms {

bool SendPause::wait(long long delayMS) {
    std::unique_lock lock(mutex_);
    if (stop_) {
        return false;
    }
    if (delayMS <= 0) {
        return true;
    }
    const auto delay = std::min(std::chrono::milliseconds(delayMS), longest);
    // Yields the flag's value, so a full delay returns true and a spurious wake-up goes on
    // waiting.
    return !wake_.wait_for(lock, delay, [this] { return stop_; });
}

void SendPause::requestStop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

bool SendPause::stopRequested() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

void SendPause::clearStop() {
    std::lock_guard lock(mutex_);
    stop_ = false;
}

SendPause& sendPause() {
    static SendPause pause;
    return pause;
}

} // namespace quenzo::sms
