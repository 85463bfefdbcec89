#pragma once

#include "services/ObjectStoreRecords.h"
#include "sms/ScheduleComposer.h"
#include "sms/SendGateway.h"
#include "sms/SendProgress.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace quenzo::sms {

class SendProgressSink;

enum class SendRunKind { ClientSchedule, TeamMemberSchedule, FreeMessage };

// The send runs of the sending pane: schedules to clients, schedules to team members and a free
// message to both. One controller lives for the whole application, beyond any window: a run
// goes on when its window closes, and its completion and error dialog come all the same.
//
// A run: the action asks for confirmation, checks the selection, resets the shared counters of
// sendState(), starts a monitor job and a sender job on threads of their own and returns. The
// sender calls the gateway one message at a time; the monitor wakes every monitor interval and
// posts a progress update through Services::mainQueue(); once the sender has returned and every
// step is done it posts the completion, which shows the final text and, when any send of the run
// failed, "Error Sending Messages. Check Twilio Configuration.\n" with the last error reply.
//
// Inputs are values taken on the main thread when the action is called (recipients in the
// order of the tables' rows, name and phone kept absent when absent); the schedule runs copy
// tskMgr().tasks (the search hits while a search is active) and sort the copy by date. Changing
// the selection or the tasks during a run changes nothing in it.
//
// One run at a time: an action called while a run goes on, or while a confirmation is open, is
// refused with nothing shown and returns false. The controller and its sink are used on the main
// thread only.
class SendRunController {
public:
    // The short pauses the main thread takes before the jobs start and before the error dialog.
    using Sleep = std::function<void(std::chrono::microseconds)>;

    explicit SendRunController(SendGateway gateway,
                               std::chrono::milliseconds monitorInterval = std::chrono::seconds(1),
                               Sleep sleep = {});
    // Stops and joins a run that still goes on.
    ~SendRunController();
    SendRunController(const SendRunController&) = delete;
    SendRunController& operator=(const SendRunController&) = delete;

    // The three actions. True when a run started; false when it was refused, cancelled or had
    // nobody to send to (after the notice "No Client Selected", "No Team Member Selected" or
    // "No Client or Team Member Selected").
    bool sendScheduleToClients(const std::vector<DirectoryRecord>& clients,
                               const QDateTime& startSendDate, const QDateTime& endSendDate);
    bool sendScheduleToTeamMembers(const std::vector<DirectoryRecord>& teamMembers,
                                   const QDateTime& startSendDate, const QDateTime& endSendDate);
    bool sendSingleSMSToClientTeamMember(const std::vector<DirectoryRecord>& clients,
                                         const std::vector<DirectoryRecord>& teamMembers,
                                         const QString& smsText);

    // From the start of the jobs until the completion has run.
    bool isRunning() const { return run_ != nullptr; }
    // What the bar and the status text show now.
    const SendProgress& progress() const { return progress_; }

    // See SendProgressSink. The sink must stay alive until it is detached.
    void attach(SendProgressSink& sink);
    void detach(SendProgressSink& sink);

    // For quitting: asks a run that goes on to stop and waits for both its jobs. The stop ends a
    // gateway pause at once and no message starts after it; the run gets no completion. Nothing
    // happens when no run goes on.
    void stopAndJoin();

private:
    struct Run;

    bool refused() const;
    bool sendSchedule(ScheduleKind kind, const std::vector<DirectoryRecord>& recipients,
                      const QDateTime& startSendDate, const QDateTime& endSendDate);
    // Resets the counters and shows the run going: "Sending..." and the bar at 0.
    void showStart(int minimum, int total, bool animating);
    void start(SendRunKind kind, int total, std::function<void(std::stop_token)> job);
    void monitor(Run& run, std::weak_ptr<Run> current);
    void showSteps(const Run& run);
    void complete(const std::shared_ptr<Run>& run);
    void show();

    SendGateway gateway_;
    std::chrono::milliseconds monitorInterval_;
    Sleep sleep_;
    SendProgress progress_;
    SendProgressSink* sink_ = nullptr;
    bool confirming_ = false;
    std::shared_ptr<Run> run_;
};

} // namespace quenzo::sms
