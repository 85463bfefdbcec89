#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quenzo::sms {

// The pause between two messages. A stop request ends a pause at once and makes every later
// pause return at once, so the application can quit in the middle of a long delay.
class SendPause {
public:
    // Longest pause honoured; a larger delay is cut to it.
    static constexpr std::chrono::milliseconds longest{std::chrono::hours(1)};

    // Waits `delayMS` milliseconds (none when 0 or negative). False when a stop ended or
    // prevented the wait.
    bool wait(long long delayMS);

    void requestStop();
    bool stopRequested() const;
    // Lets pauses wait again, for the next run.
    void clearStop();

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

// The one pause of the process, shared by the gateway client and the send runs.
SendPause& sendPause();

} // namespace quenzo::sms
