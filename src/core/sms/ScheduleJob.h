#pragma once

#include "model/task.h"
#include "services/ObjectStoreRecords.h"
#include "sms/ScheduleComposer.h"
#include "sms/SendGateway.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <stop_token>
#include <vector>

namespace quenzo::sms {

class SendState;

// The sender job of a schedule run. For each recipient in turn it examines every task: each
// examined task is one step; a task that names the recipient and starts inside the date window
// is counted, and the recipient gets a header before its first such task, one line per task and
// the footer after them. Every message goes out only while the notifications switch is on at
// that moment, and every send's result joins the run's success.
//
// It runs on a background thread and reads the settings through tskMgr. A stop request ends it
// before its next message; nothing is sent after that.
class ScheduleJob {
public:
    struct Inputs {
        ScheduleKind kind = ScheduleKind::Clients;
        std::vector<DirectoryRecord> recipients;
        // Sorted by date (ScheduleComposer::sortedByDate).
        QList<task> tasks;
        QDateTime startDate;
        QDateTime endDate;
        QLocale locale;
    };

    ScheduleJob(Inputs inputs, SendGateway gateway, SendState& state);

    void run(std::stop_token stop);

private:
    // False, with nothing sent, once a stop has been requested.
    bool deliver(const QString& message, std::stop_token stop);

    Inputs inputs_;
    SendGateway gateway_;
    SendState& state_;
    // The person the job is composing for; the job's own, read by nobody else.
    DirectoryRecord current_;
};

} // namespace quenzo::sms
