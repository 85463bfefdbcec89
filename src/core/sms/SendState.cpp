/*
 * Holds the progress, result and reply text of sending, with the lock taken inside each call. Two
 * calls are two separate steps, so a get followed by a set can lose another thread's change; the
 * add and record calls read and write under one lock.
 */
#include "sms/SendState.h"

namespace quenzo::sms {

int SendState::progressIndex() const {
    std::lock_guard lock(mutex_);
    return progressIndex_;
}

void SendState::setProgressIndex(int value) {
    std::lock_guard lock(mutex_);
    progressIndex_ = value;
}

void SendState::addProgress() {
    std::lock_guard lock(mutex_);
    ++progressIndex_;
}

int SendState::noOfSchedules() const {
    std::lock_guard lock(mutex_);
    return noOfSchedules_;
}

void SendState::setNoOfSchedules(int value) {
    std::lock_guard lock(mutex_);
    noOfSchedules_ = value;
}

void SendState::addSchedule() {
    std::lock_guard lock(mutex_);
    ++noOfSchedules_;
}

bool SendState::success() const {
    std::lock_guard lock(mutex_);
    return success_;
}

void SendState::setSuccess(bool value) {
    std::lock_guard lock(mutex_);
    success_ = value;
}

// One failure sticks: true, false, true leaves false until setSuccess(true) is called.
void SendState::recordResult(bool result) {
    std::lock_guard lock(mutex_);
    success_ = success_ && result;
}

QString SendState::lastResponse() const {
    std::lock_guard lock(mutex_);
    return lastResponse_;
}

void SendState::setLastResponse(const QString& text) {
    std::lock_guard lock(mutex_);
    lastResponse_ = text;
}

// Built at the first call, which C++ makes thread-safe.
SendState& sendState() {
    static SendState state;
    return state;
}

} // namespace quenzo::sms
