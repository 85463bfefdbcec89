#pragma once

#include <functional>

class QDateTimeEdit;
class QObject;

namespace quenzo {

// A dialog's start and due date checks. A changed date is checked just after the picker's own
// event handling, not inside it; a command first finishes typed dates and runs what is pending.
class PendingDateChecks {
public:
    void attach(QObject* owner, QDateTimeEdit* start, QDateTimeEdit* due,
                std::function<void()> checkStart, std::function<void()> checkDue);
    // Called by a check that refused its date.
    void refused() { ++refusals_; }
    // Drops the checks still pending: the dialog has set both dates itself.
    void clear() { startPending_ = duePending_ = false; }
    // Runs the checks still pending; false when one of them refused.
    bool run();
    // A typed date whose editing has not finished counts now, and is checked first.
    bool commitTypedDates();

private:
    void schedule(bool start);

    QObject* owner_ = nullptr;
    QDateTimeEdit* start_ = nullptr;
    QDateTimeEdit* due_ = nullptr;
    std::function<void()> checkStart_;
    std::function<void()> checkDue_;
    bool startPending_ = false;
    bool duePending_ = false;
    int refusals_ = 0;
};

} // namespace quenzo
