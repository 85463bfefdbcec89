#pragma once

#include "services/MainQueue.h"

#include <QObject>
#include <atomic>
#include <memory>

namespace quenzo {

// Runs posted jobs on the thread of the application object, through its event loop. Jobs still
// pending when the queue is shut down are dropped.
class QtMainQueue : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    void post(std::function<void()> job) override;
    // Jobs posted after this are dropped; jobs not yet run are dropped too.
    void shutdown();

private:
    QObject* receiver_;
    // Shared with the posted jobs, which check it before they run.
    std::shared_ptr<std::atomic<bool>> open_;
};

} // namespace quenzo
