#pragma once

#include <functional>

namespace quenzo {

// Hands work to the main thread. `post` may be called from any thread; the job runs later on
// the main thread, never inside the call.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> job) = 0;
};

} // namespace quenzo
