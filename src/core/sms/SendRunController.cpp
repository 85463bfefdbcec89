/*
 * Runs one send at a time on two threads: a sender that works through the messages and a monitor
 * that reports on it. An action confirms with the user, resets the shared counters, builds a job
 * from copied inputs and hands it to start(). The monitor never touches the progress state itself;
 * it posts closures to the main queue, where showSteps() and complete() update it and pass it to
 * the attached sink. A run ends either through complete() or through stopAndJoin(), and both join
 * the threads before the run is released.
 */
#include "sms/SendRunController.h"

#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "services/Diagnostics.h"
#include "services/MainQueue.h"
#include "services/Services.h"
#include "sms/FreeMessageJob.h"
#include "sms/ScheduleJob.h"
#include "sms/SendPause.h"
#include "sms/SendProgressSink.h"
#include "sms/SendState.h"

#include <QLocale>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

namespace quenzo::sms {

namespace {

constexpr std::chrono::microseconds shortPause{100};

const QString scheduleQuestion =
    QStringLiteral("Are you sure that you want to send Schedules via SMS using Twilio?");
const QString scheduleText = QStringLiteral(
    "Scheduling data vill be sent using your Twilio Account info configured in Settings. Make "
    "sure your Twilio information is configured properly in Settings and you tested it by "
    "Sending a Test message from the Settings window. Please refer to your Twilio license for "
    "privacy info.");
const QString freeQuestion =
    QStringLiteral("Are you sure that you want to send SMS messages using Twilio?");
const QString freeText = QStringLiteral(
    "SMS data vill be sent using your Twilio Account info configured in Settings. Make sure "
    "your Twilio information is configured properly in Settings and you tested it by Sending a "
    "Test message from the Settings window. Please refer to your Twilio license for privacy "
    "info.");

// Joins whichever of the two jobs was started.
void joinAll(std::thread& a, std::thread& b) {
    if (a.joinable()) {
        a.join();
    }
    if (b.joinable()) {
        b.join();
    }
}

} // namespace

// State shared by the controller and the two threads of a run. The threads hold a plain pointer to
// it, so they must be joined before the last shared pointer goes; destroying a thread that is
// still joinable would also terminate the program.
struct SendRunController::Run {
    Run(SendRunKind kind, int total)
        : kind(kind)
        , total(total) {}

    const SendRunKind kind;
    const int total;
    std::stop_source stop;
    // Set once the sender job has returned.
    std::atomic<bool> finished{false};
    std::thread monitor;
    std::thread sender;
};

SendRunController::SendRunController(SendGateway gateway, std::chrono::milliseconds monitorInterval,
                                     Sleep sleep)
    : gateway_(std::move(gateway))
    , monitorInterval_(monitorInterval)
    , sleep_(sleep ? std::move(sleep)
                   : Sleep([](std::chrono::microseconds d) { std::this_thread::sleep_for(d); })) {}

SendRunController::~SendRunController() {
    // The monitor and its posted closures use `this`, so no thread may outlive the controller.
    stopAndJoin();
}

bool SendRunController::refused() const {
    // `run_` is still empty while a question is open, so `confirming_` covers that stretch: an
    // action triggered from within the dialog would otherwise start a second run.
    if (run_ || confirming_) {
        diag(QStringLiteral("Send run refused: another run goes on"));
        return true;
    }
    return false;
}

bool SendRunController::sendScheduleToClients(const std::vector<DirectoryRecord>& clients,
                                              const QDateTime& startSendDate,
                                              const QDateTime& endSendDate) {
    return sendSchedule(ScheduleKind::Clients, clients, startSendDate, endSendDate);
}

bool SendRunController::sendScheduleToTeamMembers(const std::vector<DirectoryRecord>& teamMembers,
                                                  const QDateTime& startSendDate,
                                                  const QDateTime& endSendDate) {
    return sendSchedule(ScheduleKind::TeamMembers, teamMembers, startSendDate, endSendDate);
}

bool SendRunController::sendSchedule(ScheduleKind kind,
                                     const std::vector<DirectoryRecord>& recipients,
                                     const QDateTime& startSendDate, const QDateTime& endSendDate) {
    if (refused()) {
        return false;
    }
    SendState& state = sendState();
    state.setSuccess(true);
    const QLocale locale;
    QList<task> tasks = ScheduleComposer::sortedByDate(tskMgr().tasks);
    // One step for each pair of recipient and task, whether or not the task matches: 3 recipients
    // and 4 tasks give 12. With no tasks the total is 0 and the run completes without sending.
    const int total = static_cast<int>(recipients.size()) * static_cast<int>(tasks.size());
    progress_.sendingInfo.clear();
    progress_.minimum = 0;
    progress_.maximum = total;
    progress_.value = 0;
    // The cleared state is shown before the question opens, so a cancelled attempt leaves an empty
    // text and the bar at 0.
    show();

    confirming_ = true;
    const bool confirmed = uiUtil().dialogOKCancel(scheduleQuestion, scheduleText);
    confirming_ = false;
    // Tested before the answer, so an empty selection brings its notice even after Cancel.
    if (recipients.empty()) {
        uiUtil().dialogOK(kind == ScheduleKind::Clients
                              ? QStringLiteral("No Client Selected")
                              : QStringLiteral("No Team Member Selected"));
        return false;
    }
    if (!confirmed) {
        return false;
    }

    showStart(0, total, false);
    sleep_(shortPause);

    ScheduleJob job({kind, recipients, std::move(tasks), startSendDate, endSendDate, locale},
                    gateway_, state);
    // std::function needs a copyable callable, so the job is captured by value, and `mutable` lets
    // run() change the copy's current recipient. The copy refers to the shared SendState, not to a
    // state of its own.
    start(kind == ScheduleKind::Clients ? SendRunKind::ClientSchedule
                                        : SendRunKind::TeamMemberSchedule,
          total, [job](std::stop_token stop) mutable { job.run(stop); });
    // False when the threads could not be created, as start() then leaves `run_` empty.
    return isRunning();
}

bool SendRunController::sendSingleSMSToClientTeamMember(
    const std::vector<DirectoryRecord>& clients, const std::vector<DirectoryRecord>& teamMembers,
    const QString& smsText) {
    if (refused()) {
        return false;
    }
    SendState& state = sendState();
    state.setSuccess(true);

    confirming_ = true;
    const bool confirmed = uiUtil().dialogOKCancel(freeQuestion, freeText);
    confirming_ = false;
    if (clients.empty() && teamMembers.empty()) {
        uiUtil().dialogOK(QStringLiteral("No Client or Team Member Selected"));
        return false;
    }
    if (!confirmed) {
        return false;
    }

    // One step for each selected person; someone present in both lists counts twice.
    const int total = static_cast<int>(clients.size() + teamMembers.size());
    showStart(1, total, true);

    FreeMessageJob job({clients, teamMembers, smsText}, gateway_, state);
    start(SendRunKind::FreeMessage, total, [job](std::stop_token stop) mutable { job.run(stop); });
    return isRunning();
}

void SendRunController::showStart(int minimum, int total, bool animating) {
    progress_.minimum = minimum;
    progress_.maximum = total;
    progress_.animating = animating;
    progress_.running = true;
    SendState& state = sendState();
    // Must happen before the threads start: the monitor compares this counter with the total, and
    // steps left from an earlier run could satisfy it too soon.
    state.setProgressIndex(0);
    state.setNoOfSchedules(0);
    progress_.value = 0;
    progress_.sendingInfo = QStringLiteral("Sending...");
    show();
}

void SendRunController::start(SendRunKind kind, int total,
                              std::function<void(std::stop_token)> job) {
    auto run = std::make_shared<Run>(kind, total);
    try {
        // The monitor gets a weak pointer for the closures it posts. They can still be queued
        // after the run has ended, and then lock() fails and they do nothing.
        run->monitor = std::thread(
            [this, r = run.get(), current = std::weak_ptr<Run>(run)] { monitor(*r, current); });
        run->sender = std::thread([r = run.get(), job = std::move(job)] {
            job(r->stop.get_token());
            // Stored after the job has returned, so a monitor that reads true knows that no
            // further message or counter change will come.
            r->finished.store(true);
        });
    } catch (const std::system_error& e) {
        diag(QStringLiteral("Send run not started: ") + QString::fromLocal8Bit(e.what()));
        // The monitor may already be running when creating the sender fails. It has to be stopped
        // and joined here, before `run` is destroyed on return.
        run->stop.request_stop();
        joinAll(run->monitor, run->sender);
        progress_.running = false;
        progress_.animating = false;
        show();
        return;
    }
    run_ = std::move(run);
}

void SendRunController::monitor(Run& run, std::weak_ptr<Run> current) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    const std::stop_token stop = run.stop.get_token();
    MainQueue& mainQueue = Services::mainQueue();
    for (;;) {
        // The predicate is constantly false, so the wait ends after the interval or at once on a
        // stop request. The mutex is local and guards no data; the wait merely requires a lock.
        wake.wait_for(lock, stop, monitorInterval_, [] { return false; });
        if (stop.stop_requested()) {
            return;
        }
        mainQueue.post([this, current] {
            if (auto r = current.lock()) {
                showSteps(*r);
            }
        });
        // Both conditions matter. The last step is counted before its task line and the footer are
        // sent, so the counter can reach the total while the sender is still busy; `finished`
        // holds the completion back until those sends are over.
        if (sendState().progressIndex() >= run.total && run.finished.load()) {
            mainQueue.post([this, current] {
                if (auto r = current.lock()) {
                    complete(r);
                }
            });
            return;
        }
    }
}

void SendRunController::showSteps(const Run& run) {
    const SendState& state = sendState();
    const int steps = state.progressIndex();
    const int messages = state.noOfSchedules();
    // The counters are read when the closure runs, not when it was posted, so a delayed update
    // shows the newest numbers.
    progress_.value = steps;
    progress_.sendingInfo =
        run.kind == SendRunKind::FreeMessage
            ? QStringLiteral("Performing Step#:%1 Sending Message#:%2").arg(steps).arg(messages)
            : QStringLiteral("Steps Performed:%1 of %2 Sending Schedule#:%3")
                  .arg(steps)
                  .arg(run.total)
                  .arg(messages);
    show();
}

void SendRunController::complete(const std::shared_ptr<Run>& run) {
    // The sender has finished and the monitor returns right after posting this call, so the joins
    // are short. The caller's shared pointer keeps the run alive past the reset below.
    joinAll(run->sender, run->monitor);
    // Cleared before the sink and the dialog are called, so isRunning() is already false and a new
    // action is accepted from there.
    run_.reset();
    const SendState& state = sendState();
    const int steps = state.progressIndex();
    const int messages = state.noOfSchedules();
    switch (run->kind) {
    case SendRunKind::ClientSchedule:
        progress_.sendingInfo =
            QStringLiteral("Steps Performed:%1 Schedules#:%2").arg(steps).arg(messages);
        break;
    case SendRunKind::TeamMemberSchedule:
        progress_.value = steps;
        progress_.sendingInfo =
            QStringLiteral("Steps Performed:%1 Schedules:%2").arg(steps).arg(messages);
        break;
    case SendRunKind::FreeMessage:
        progress_.sendingInfo =
            QStringLiteral("Performing Step#:%1 Sending Message#:%2").arg(steps).arg(messages);
        break;
    }
    progress_.running = false;
    progress_.animating = false;
    show();
    sleep_(shortPause);
    if (!state.success()) {
        uiUtil().dialogOK(QStringLiteral("Error Sending Messages. Check Twilio Configuration.\n") +
                          state.lastResponse());
    }
}

void SendRunController::stopAndJoin() {
    if (!run_) {
        return;
    }
    // Once this local pointer goes, closures still queued for the run find it expired, so no
    // completion follows.
    const std::shared_ptr<Run> run = std::move(run_);
    // The token is set before the pause is ended: a sender woken from its pause then finds the
    // stop at its next check. In the other order it could begin one more message.
    run->stop.request_stop();
    SendPause& pause = sendPause();
    pause.requestStop();
    joinAll(run->sender, run->monitor);
    // The jobs are gone: later pauses (a test message) wait again.
    pause.clearStop();
    diag(QStringLiteral("Send run stopped at step: %1").arg(sendState().progressIndex()));
    progress_.running = false;
    progress_.animating = false;
    show();
}

void SendRunController::attach(SendProgressSink& sink) {
    sink_ = &sink;
    if (run_) {
        sink.showProgress(progress_);
    }
}

void SendRunController::detach(SendProgressSink& sink) {
    // An older window that closes after a newer one has attached must not disconnect the newer
    // one.
    if (sink_ == &sink) {
        sink_ = nullptr;
    }
}

void SendRunController::show() {
    if (sink_) {
        sink_->showProgress(progress_);
    }
}

} // namespace quenzo::sms
