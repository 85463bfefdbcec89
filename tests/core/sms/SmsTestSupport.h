#pragma once

#include "ManualMainQueue.h"
#include "MemorySettings.h"
#include "QtPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "model/TaskManager.h"
#include "services/ObjectStoreRecords.h"
#include "services/Services.h"
#include "sms/SendProgressSink.h"
#include "sms/SendRunController.h"
#include "sms/SendState.h"

#include <QDateTime>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace quenzo::sms {

inline void PrintTo(const SendProgress& p, std::ostream* out) {
    *out << "{" << p.minimum << ".." << p.maximum << " at " << p.value
         << (p.animating ? " animated" : "") << " \"" << p.sendingInfo.toStdString() << "\""
         << (p.running ? " running" : "") << "}";
}

} // namespace quenzo::sms

namespace quenzo::test {

// A local point in time, midday unless told otherwise.
inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

template <typename List> QStringList keysOf(const List& list) {
    QStringList keys;
    for (const task& t : list) {
        keys.append(t.key);
    }
    return keys;
}

inline DirectoryRecord person(std::optional<QString> name, std::optional<QString> phoneNo) {
    return DirectoryRecord{std::move(name), std::move(phoneNo)};
}

// One message the gateway was given.
struct SentMessage {
    QString message;
    QString toNumber;

    friend bool operator==(const SentMessage&, const SentMessage&) = default;
    friend std::ostream& operator<<(std::ostream& os, const SentMessage& m) {
        return os << '"' << m.message.toStdString() << "\" to \"" << m.toNumber.toStdString()
                  << '"';
    }
};

// Stands in for sendSMS on the sender thread: records every message, answers true unless the
// call's index (from 0) is listed as failing, and then leaves "Error reply <index>" as the last
// error reply, as the gateway client does for an error reply. `during` runs inside each call.
// With `forward` set it hands each message on and answers what that answers.
class RecordingGateway {
public:
    bool send(const QString& message, const QString& toNumber) {
        int index = 0;
        {
            std::lock_guard lock(mutex_);
            index = static_cast<int>(sent_.size());
            sent_.push_back({message, toNumber});
        }
        called_.notify_all();
        if (during) {
            during(index);
        }
        if (forward) {
            return forward(message, toNumber);
        }
        const bool fails = failing.count(index) > 0;
        if (fails && !silentFailures) {
            sms::sendState().setLastResponse(QStringLiteral("Error reply %1").arg(index));
        }
        return !fails;
    }

    sms::SendGateway gateway() {
        return [this](const QString& m, const QString& n) { return send(m, n); };
    }

    std::vector<SentMessage> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    // Waits until `count` messages have been handed over.
    bool waitForCalls(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return called_.wait_for(lock, timeout, [&] { return sent_.size() >= count; });
    }

    // Set before the run starts.
    std::set<int> failing;
    // Failures that leave no reply text (a transport failure).
    bool silentFailures = false;
    std::function<void(int index)> during;
    sms::SendGateway forward;

private:
    mutable std::mutex mutex_;
    std::condition_variable called_;
    std::vector<SentMessage> sent_;
};

// A gate the sender thread waits at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Records what a window would be shown.
class RecordingSink : public sms::SendProgressSink {
public:
    void showProgress(const sms::SendProgress& progress) override { shown.push_back(progress); }

    QStringList texts() const {
        QStringList result;
        for (const sms::SendProgress& p : shown) {
            if (result.isEmpty() || result.last() != p.sendingInfo) {
                result << p.sendingInfo;
            }
        }
        return result;
    }

    std::vector<sms::SendProgress> shown;
};

// The run controller with a recording gateway and sink, the manual main queue, scripted dialogs
// and settings in memory: notifications on, a title and a footer.
class SendRunTest : public ::testing::Test {
protected:
    SendRunTest() {
        tskMgr().setNotification(true);
        tskMgr().setMessageTitle(QStringLiteral("Weekly plan"));
        tskMgr().setMessageFooter(QStringLiteral("Thank you"));
        runs.attach(sink);
    }
    // Runs the main queue until the run of `controller` has completed.
    void finish(sms::SendRunController& controller) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (controller.isRunning() && std::chrono::steady_clock::now() < deadline) {
            queue.waitForPending(1, std::chrono::milliseconds(200));
            queue.drain();
        }
        ASSERT_FALSE(controller.isRunning()) << "the run did not complete";
    }
    void finish() { finish(runs); }

    static QString addTask(const task& t) {
        return tskMgr().addTask(t.key, t.date, t.name, t.desc, t.color, t.due, t.status, t.priority,
                                t.statusName, t.priorityName, t.hidden, t.startHour, t.startMin,
                                t.endHour, t.endMin, t.client, t.teamMember);
    }

    MemorySettings settings;
    ScriptedDialogPresenter dialogs;
    ManualMainQueue queue;
    RecordingGateway gateway;
    RecordingSink sink;
    sms::SendRunController runs{gateway.gateway(), std::chrono::milliseconds(5)};
};

} // namespace quenzo::test
