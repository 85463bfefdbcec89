/*
 * Provides the common test bed for the cloud tests: a task manager on in-memory preferences, a
 * stepped main queue and a stepped cloud database. `SetUp` installs these in the global `Services`
 * and records each "reload" and "update" in `posts`. A test starts an operation, answers requests
 * one by one or through `settle`, then reads `posts`, its `CompletionLog` and the stored records.
 * Local tasks and cloud records are built with different values, so a test can tell which side a
 * value came from.
 */
#pragma once

#include "SteppedCloudDatabase.h"
#include "SteppedMainQueue.h"
#include "cloud/CloudTaskRecord.h"
#include "model/TaskManager.h"
#include "services/MemoryPreferences.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <vector>

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Milliseconds are included so that two times differing only there do not print alike.
inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}

namespace quenzo::test {

using Kind = SteppedCloudDatabase::Kind;

// A notification as the main window would see it.
struct Post {
    QString name;
    QString lastMessage; // the status text when it was posted
    bool onMain = false;
};

// What a completion was called with, how often, and where.
struct CompletionLog {
    int calls = 0;
    bool outcome = false;
    bool onMain = false;
};

// A task manager wired to a stepped cloud database and a stepped main queue; the test answers
// requests and drains the queue itself.
class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&preferences);
        Services::setMainQueue(&mainQueue);
        Services::setCloudDatabase(&cloud);
        // The notification center is shared by the whole process, so observers left from earlier
        // would be called as well.
        NotificationCenter::defaultCenter().removeAllObservers();
        for (const QString& name : {Notification::reload, Notification::update}) {
            NotificationCenter::defaultCenter().addObserver(name, nullptr, [this, name] {
                // The text is copied at posting time; reading it later would show only the last
                // message.
                posts.push_back(Post{name, manager.lastMessage, mainQueue.running()});
            });
        }
    }

    void TearDown() override {
        // The observers capture `this`, and `Services` holds pointers to members of this fixture.
        // Both must be cleared before the fixture is destroyed.
        NotificationCenter::defaultCenter().removeAllObservers();
        Services::setCloudDatabase(nullptr);
        Services::setMainQueue(nullptr);
        Services::setPreferences(nullptr);
    }

    // Answers every request and drains the main queue until both are idle.
    void settle() {
        // An answer can queue main-thread work, and that work can send new requests, so one pass
        // is not enough. If a round answers 2 requests and runs 1 task, `n` is 3 and another round
        // follows; the loop ends after a round that did nothing.
        for (;;) {
            const size_t n = cloud.answerAll() + mainQueue.drain();
            if (n == 0) {
                return;
            }
        }
    }

    // The returned function refers to `log` and the fixture without owning them. The log must
    // therefore live until the operation has been settled.
    std::function<void(bool)> completion(CompletionLog& log) {
        return [this, &log](bool ok) {
            ++log.calls;
            log.outcome = ok;
            log.onMain = mainQueue.running();
        };
    }

    void setDark(bool dark) {
        preferences.setValue(TaskManager::appearanceKey,
                             dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    }

    // Counts since the start of the test, or since the test last cleared `posts`.
    int count(const QString& name) const {
        int n = 0;
        for (const Post& p : posts) {
            n += p.name == name ? 1 : 0;
        }
        return n;
    }

    // A local task with the given key, name and colour.
    void addLocal(const QString& key, const QString& name, bool hidden = false,
                  TaskColor color = TaskColor::rgba(0.2, 0.5, 0.9, 0.4)) {
        // Differs from `record` on purpose: days 1 and 2 with times 9, 15, 17, 45 here, days 3 and
        // 4 with times 6, 5, 7, 35 there.
        manager.addTask(key, date(1), name, QStringLiteral("desc ") + name, color, date(2), 0, 1,
                        QStringLiteral("Open"), QStringLiteral("Low"), hidden, 9, 15, 17, 45,
                        QStringLiteral("Client ") + name, QStringLiteral("Member ") + name);
    }

public:
    // A record as the add writes it: every field, in the default zone.
    static CloudRecord record(const QString& key, const QString& name, bool hidden = false,
                              const QString& recordName = {}) {
        // An empty `recordName` gets a fresh one, so several records can share a task key and
        // still be separate records.
        CloudRecord r(cloud::taskRecordType,
                      CloudRecordID{recordName.isEmpty() ? TaskManager::newKey() : recordName,
                                    CloudRecordZoneID{}});
        r.setValue(cloud::field::key, key);
        r.setValue(cloud::field::date, date(3));
        r.setValue(cloud::field::name, name);
        r.setValue(cloud::field::desc, QStringLiteral("cloud desc ") + name);
        r.setValue(cloud::field::due, date(4));
        // The braces pick the integer type of the value. A plain literal would have another type,
        // and the pull tests expect a field of the wrong type to be rejected.
        r.setValue(cloud::field::status, qint64{1});
        r.setValue(cloud::field::statusName, QStringLiteral("Closed"));
        r.setValue(cloud::field::priority, qint64{2});
        r.setValue(cloud::field::priorityName, QStringLiteral("High"));
        r.setValue(cloud::field::hidden, qint64{hidden ? 1 : 0});
        r.setValue(cloud::field::startHour, qint64{6});
        r.setValue(cloud::field::startMin, qint64{5});
        r.setValue(cloud::field::endHour, qint64{7});
        r.setValue(cloud::field::endMin, qint64{35});
        r.setValue(cloud::field::client, QStringLiteral("cloud client"));
        r.setValue(cloud::field::teamMember, QStringLiteral("cloud member"));
        // Red and blue differ from their inverse, so a missed or doubled inversion in dark
        // appearance shows.
        r.setValue(cloud::field::colorRed, 0.25);
        r.setValue(cloud::field::colorGreen, 0.5);
        r.setValue(cloud::field::colorBlue, 1.0);
        r.setValue(cloud::field::colorAlpha, 0.75);
        return r;
    }

    static QDateTime date(int day) { return QDateTime(QDate(2024, 3, day), QTime(10, 30)); }

    // Gathers the fields by name, so that two records can be compared whatever order their fields
    // are in.
    static std::map<QString, CloudValue> fieldsOf(const CloudRecord& r) {
        std::map<QString, CloudValue> fields;
        for (const auto& [name, value] : r.fields()) {
            fields.emplace(name, value);
        }
        return fields;
    }

    static QStringList keysOf(const QList<task>& list) {
        QStringList keys;
        for (const task& t : list) {
            keys << t.key;
        }
        return keys;
    }

    static QStringList keysOf(const QList<CloudRecord>& records) {
        QStringList keys;
        for (const CloudRecord& r : records) {
            const CloudValue* v = r.value(cloud::field::key);
            keys << (v ? std::get<QString>(*v) : QStringLiteral("<none>"));
        }
        return keys;
    }

protected:
    // Members are destroyed in reverse order, so the manager goes before the queue, database and
    // preferences it works with.
    MemoryPreferences preferences;
    SteppedMainQueue mainQueue;
    SteppedCloudDatabase cloud;
    TaskManager manager;
    std::vector<Post> posts;
};

} // namespace quenzo::test
