/*
 * Posts each job as a queued call to a receiver object living on the application's thread; a
 * shared flag drops jobs after shutdown.
 */
#include "QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace quenzo {

QtMainQueue::QtMainQueue()
    : receiver_(new QObject())
    , open_(std::make_shared<std::atomic<bool>>(true)) {
    // Without an application object the receiver stays on the constructing thread.
    if (auto* app = QCoreApplication::instance()) {
        receiver_->moveToThread(app->thread());
    }
}

QtMainQueue::~QtMainQueue() {
    shutdown();
    delete receiver_;
}

void QtMainQueue::post(std::function<void()> job) {
    if (!*open_) {
        return;
    }
    QMetaObject::invokeMethod(
        receiver_,
        [open = open_, job = std::move(job)] {
            // Checked again because shutdown may come between posting and running.
            if (*open) {
                job();
            }
        },
        Qt::QueuedConnection);
}

void QtMainQueue::shutdown() { *open_ = false; }

} // namespace quenzo
