/*
 * Drives the sending pane in tests through real clicks and event processing. The fixture joins a
 * pane to a run controller whose messages end in a recording gateway, with settings and dialogs
 * under the test's control. A test typically seeds people and tasks, shows the pane, scripts the
 * dialog answers, clicks, and then waits for the run to finish before it checks the result.
 */
#pragma once

#include "../../core/sms/SmsTestSupport.h"
#include "../../platform/directory/DirectorySeed.h"

#include "sms/ViewControllerSending.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace quenzo::test {

// Keeps events running between checks, so timers and queued signals get through. The condition is
// called once more at the end, so it must bear repeated calls.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QTest::qWait(5);
    }
    return done();
}

// The hours run from 9:00 to 11:30 and the member is Ann, which is where "09:00AM", "11:30AM" and
// "-Ann" in the expected messages come from.
inline task jobFor(const QString& name, const QString& client, const QDateTime& date) {
    return task{.date = date,
                .name = name,
                .client = client,
                .teamMember = "Ann",
                .due = date,
                .startHour = 9,
                .startMin = 0,
                .endHour = 11,
                .endMin = 30};
}

// Control adds each clicked row to the selection; naming a row twice would deselect it again.
inline void selectRows(QTableView* table, std::initializer_list<int> rows) {
    table->clearSelection();
    for (int row : rows) {
        const QModelIndex index = table->model()->index(row, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table->visualRect(index).center());
    }
}

inline QList<int> selectedRows(const QTableView* table) {
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    // The selection model may list rows in the order they were picked, so they are sorted for
    // comparison.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The sending pane over a store in the test's own folder, a run controller with a recording
// gateway, scripted dialogs and settings in memory (the gateway configured, notifications on).
class SendingPane : public ::testing::Test {
protected:
    SendingPane() {
        TaskManager& mgr = tskMgr();
        mgr.setNotification(true);
        mgr.setTwilioSID("AC0001");
        mgr.setTwilioSecret("secret");
        mgr.setTwilioSendingPhoneNo("+15550000");
        mgr.setMessageTitle("Weekly plan");
        mgr.setMessageFooter("Thank you");
    }
    ~SendingPane() override {
        // Deleting one window can delete others it owns. The QPointers turn null then, so nothing
        // is deleted twice. This happens while the run controller still exists, as members go
        // after the destructor body.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            windows << w;
        }
        for (const QPointer<QWidget>& w : windows) {
            delete w.data();
        }
    }

    ViewControllerSending* show() {
        ViewControllerSending* pane = ViewControllerSending::showPane(runs);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane));
        return pane;
    }

    void finish() {
        ASSERT_TRUE(waitUntil([this] { return !runs.isRunning(); }));
    }

    static void addTask(const task& t) {
        tskMgr().addTask(t.key, t.date, t.name, t.desc, t.color, t.due, t.status, t.priority,
                         t.statusName, t.priorityName, t.hidden, t.startHour, t.startMin, t.endHour,
                         t.endMin, t.client, t.teamMember);
    }

    // The week covers the 2nd, 3rd and 5th of March, the dates the tests give their tasks.
    static void setWindow(ViewControllerSending* pane) {
        pane->startSendDate->setDate(QDate(2021, 3, 1));
        pane->endSendDate->setDate(QDate(2021, 3, 7));
    }

    MemorySettings settings;
    ScriptedDialogPresenter dialogs;
    RecordingGateway gateway;
    // Declared after the gateway it is built from, so it is also destroyed before it.
    sms::SendRunController runs{gateway.gateway(), std::chrono::milliseconds(5)};
};

} // namespace quenzo::test
