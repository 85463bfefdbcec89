#pragma once

#include <QString>
#include <mutex>

namespace quenzo::sms {

// What every send run, the gateway client and the settings pane share for the whole process:
// the steps done, the messages counted, the result of the last send and the text of the last
// gateway reply that reported an error. Each read, write or increment takes the one lock on its
// own; nothing holds it while calling out.
class SendState {
public:
    int progressIndex() const;
    void setProgressIndex(int value);
    void addProgress();

    int noOfSchedules() const;
    void setNoOfSchedules(int value);
    void addSchedule();

    bool success() const;
    void setSuccess(bool value);
    // Keeps success true only while every send of the run has succeeded.
    void recordResult(bool result);

    QString lastResponse() const;
    void setLastResponse(const QString& text);

private:
    mutable std::mutex mutex_;
    int progressIndex_ = 0;
    int noOfSchedules_ = 0;
    bool success_ = true;
    QString lastResponse_;
};

// The one set of the process.
SendState& sendState();

} // namespace quenzo::sms
