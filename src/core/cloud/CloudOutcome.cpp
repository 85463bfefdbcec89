/*
 * Counts awaited answers and gathers failures from several threads until the last answer triggers
 * the summary and the completion.
 */
#include "cloud/CloudOutcome.h"

#include "services/Diagnostics.h"
#include "services/MainQueue.h"

namespace quenzo::cloud {

Outcome::Outcome(QString label, MainQueue& mainQueue, std::function<void(bool)> completion)
    : label_(std::move(label))
    , mainQueue_(mainQueue)
    , completion_(std::move(completion)) {}

void Outcome::expect() {
    pending_.fetch_add(1, std::memory_order_relaxed);
}

void Outcome::answered() {
    // fetch_sub returns the value before the subtraction, so 1 means this was the last answer. The
    // acquire-release order lets the finishing thread see what the other threads did before their
    // own answers.
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        finish();
    }
}

void Outcome::fail(const QString& why) {
    std::lock_guard lock(mutex_);
    // Every failure is counted, but only the first one's text is kept.
    if (failures_++ == 0) {
        firstFailure_ = why;
    }
}

void Outcome::finish() {
    int failures = 0;
    QString first;
    {
        // The values are copied under the lock, so the diagnostic and the post run without holding
        // it.
        std::lock_guard lock(mutex_);
        failures = failures_;
        first = firstFailure_;
    }
    if (failures == 0) {
        diag(label_ + QStringLiteral(": succeeded"));
    } else {
        diag(QStringLiteral("%1: failed %2 (first: %3)").arg(label_).arg(failures).arg(first));
    }
    if (completion_) {
        // The completion is moved out, which fits a finish that runs once, and the posted task
        // does not depend on this object.
        mainQueue_.post(
            [completion = std::move(completion_), ok = failures == 0] { completion(ok); });
    }
}

} // namespace quenzo::cloud
