#pragma once

#include "services/ObjectStoreRecords.h"
#include "sms/SendGateway.h"

#include <QString>
#include <stop_token>
#include <vector>

namespace quenzo::sms {

class SendState;

// The sender job of a free-message run: the same text, exactly as typed, to every client and
// then every team member, whatever the notifications switch says. After each send the steps
// are the recipients handled so far and one more message is counted; every send's result joins
// the run's success. A stop request ends it before its next message.
class FreeMessageJob {
public:
    struct Inputs {
        std::vector<DirectoryRecord> clients;
        std::vector<DirectoryRecord> teamMembers;
        QString text;
    };

    FreeMessageJob(Inputs inputs, SendGateway gateway, SendState& state);

    void run(std::stop_token stop);

private:
    Inputs inputs_;
    SendGateway gateway_;
    SendState& state_;
    // The person being sent to; the job's own, read by nobody else.
    DirectoryRecord current_;
};

} // namespace quenzo::sms
