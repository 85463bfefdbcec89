/*
 * Walks recipients and, for each, the date-sorted tasks, turning matches into a header, task lines
 * and a footer handed to the gateway. Progress, schedule counts and send results go into the
 * shared SendState, which the run's monitor reads from another thread.
 */
#include "sms/ScheduleJob.h"

#include "model/TaskManager.h"
#include "sms/SendState.h"

namespace quenzo::sms {

ScheduleJob::ScheduleJob(Inputs inputs, SendGateway gateway, SendState& state)
    : inputs_(std::move(inputs))
    , gateway_(std::move(gateway))
    , state_(state) {}

bool ScheduleJob::deliver(const QString& message, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (tskMgr().getNotification()) {
        // A recipient without a phone number still reaches the gateway, with an empty number, and
        // its answer counts towards the run's success.
        state_.recordResult(gateway_(message, current_.phoneNo.value_or(QString())));
    }
    return true;
}

void ScheduleJob::run(std::stop_token stop) {
    const ScheduleKind kind = inputs_.kind;
    for (const DirectoryRecord& recipient : inputs_.recipients) {
        current_ = recipient;
        bool headerSent = false;
        for (const task& t : inputs_.tasks) {
            if (stop.stop_requested()) {
                return;
            }
            // Counted before the filter, so skipped tasks are steps too: 3 recipients and 4 tasks
            // give 12 steps, the total the controller waits for before it completes the run.
            state_.addProgress();
            if (!ScheduleComposer::namesRecipient(kind, current_.name, t) ||
                !ScheduleComposer::inDateWindow(inputs_.startDate, inputs_.endDate, t)) {
                continue;
            }
            if (!headerSent) {
                const QString header =
                    ScheduleComposer::header(kind, tskMgr().getMessageTitle(), t, inputs_.startDate,
                                             inputs_.endDate, inputs_.locale);
                if (!deliver(header, stop)) {
                    return;
                }
            }
            // Also when the switch was off and no header went out: one header per recipient.
            headerSent = true;
            state_.addSchedule();
            if (!deliver(ScheduleComposer::taskLine(kind, t, inputs_.locale), stop)) {
                return;
            }
        }
        if (headerSent) {
            const QString footer = tskMgr().getMessageFooter();
            // A footer of blanks is sent; only the empty one is not.
            if (!footer.isEmpty() && !deliver(footer, stop)) {
                return;
            }
        }
    }
}

} // namespace quenzo::sms
