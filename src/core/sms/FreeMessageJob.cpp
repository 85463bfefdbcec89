/*
 * Sends one text to two recipient lists in turn, reporting each send to a shared SendState.
 */
#include "sms/FreeMessageJob.h"

#include "sms/SendState.h"

namespace quenzo::sms {

FreeMessageJob::FreeMessageJob(Inputs inputs, SendGateway gateway, SendState& state)
    : inputs_(std::move(inputs))
    , gateway_(std::move(gateway))
    , state_(state) {}

void FreeMessageJob::run(std::stop_token stop) {
    int handled = 0;
    for (const auto* list : {&inputs_.clients, &inputs_.teamMembers}) {
        for (const DirectoryRecord& recipient : *list) {
            if (stop.stop_requested()) {
                return;
            }
            current_ = recipient;
            // A recipient without a phone number still goes to the gateway, with an empty one.
            state_.recordResult(gateway_(inputs_.text, current_.phoneNo.value_or(QString())));
            // Counts across both lists: two clients and one team member give 1, 2, 3.
            state_.setProgressIndex(++handled);
            state_.addSchedule();
        }
    }
}

} // namespace quenzo::sms
