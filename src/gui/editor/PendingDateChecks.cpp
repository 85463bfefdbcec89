/*
 * Turns date changes into flags and checks them from a zero-delay timer or from a command,
 * whichever calls run() first; a later timer then finds the flags cleared. attach() must come
 * before the other calls that use the pickers.
 */
#include "editor/PendingDateChecks.h"

#include <QDateTimeEdit>
#include <QTimer>

namespace quenzo {

void PendingDateChecks::attach(QObject* owner, QDateTimeEdit* start, QDateTimeEdit* due,
                               std::function<void()> checkStart, std::function<void()> checkDue) {
    owner_ = owner;
    start_ = start;
    due_ = due;
    checkStart_ = std::move(checkStart);
    checkDue_ = std::move(checkDue);
    QObject::connect(start, &QDateTimeEdit::dateTimeChanged, owner, [this] { schedule(true); });
    QObject::connect(due, &QDateTimeEdit::dateTimeChanged, owner, [this] { schedule(false); });
}

void PendingDateChecks::schedule(bool start) {
    (start ? startPending_ : duePending_) = true;
    QTimer::singleShot(0, owner_, [this] { run(); });
}

bool PendingDateChecks::run() {
    // A check reports failure through refused(), so a changed count means a refusal during this
    // run.
    const int before = refusals_;
    if (startPending_) {
        // Cleared first, so an event loop inside the check cannot start it again.
        startPending_ = false;
        checkStart_();
    }
    if (duePending_) {
        duePending_ = false;
        checkDue_();
    }
    return refusals_ == before;
}

bool PendingDateChecks::commitTypedDates() {
    start_->interpretText();
    due_->interpretText();
    return run();
}

} // namespace quenzo
