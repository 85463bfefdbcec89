/*
 * Checks the sending pane from its buttons and tables through to the messages a recording gateway
 * receives. Most tests seed the directory, show the pane, script the answers to the coming
 * dialogs, click, and wait for the run to end. The run controller belongs to the fixture and not
 * to the pane, which lets a run outlast its window. Progress reaches the pane through the event
 * loop, so checks on its final state come after finish().
 */
#include "../../platform/directory/StoreFile.h"
#include "SendingPaneSupport.h"

#include "mainwindow/ViewController.h"
#include "services/DocumentsFolder.h"
#include "services/NotificationCenter.h"
#include "sms/SendingWindows.h"

#include <QAction>

using namespace quenzo;
using namespace quenzo::test;

TEST_F(SendingPane, ScheduleButtonsFollowTheSettingsEachTimeThePaneIsShown) {
    struct Case {
        bool notifications;
        QString secret;
        QString sid;
        QString phone;
        bool enabled;
    };
    // The schedule buttons need notifications on and all three gateway fields non-empty. A single
    // space counts as filled, as the last two cases show.
    for (const Case& c : {
             Case{true, "s", "AC1", "+1", true},
             Case{false, "s", "AC1", "+1", false},
             Case{true, "", "AC1", "+1", false},
             Case{true, "s", "", "+1", false},
             Case{true, "s", "AC1", "", false},
             Case{true, " ", " ", " ", true},
             Case{false, " ", " ", " ", false},
         }) {
        SCOPED_TRACE(testing::Message()
                     << c.notifications << " '" << c.secret.toStdString() << "' '"
                     << c.sid.toStdString() << "' '" << c.phone.toStdString() << "'");
        TaskManager& mgr = tskMgr();
        mgr.setNotification(c.notifications);
        ASSERT_TRUE(mgr.setTwilioSecret(c.secret));
        mgr.setTwilioSID(c.sid);
        mgr.setTwilioSendingPhoneNo(c.phone);
        ViewControllerSending* pane = show();
        EXPECT_EQ(pane->sendMsgClients->isEnabled(), c.enabled);
        EXPECT_EQ(pane->sendMsgTeamMembers->isEnabled(), c.enabled);
        // The free-text button doesn't depend on these settings.
        EXPECT_TRUE(pane->sendSMSClientsTeamMembers->isEnabled());

        // A change while the pane is open counts from its next showing.
        mgr.setNotification(!c.notifications);
        // Lets pending events run, so that an update in the open pane would show up in the next
        // check.
        QTest::qWait(1);
        EXPECT_EQ(pane->sendMsgClients->isEnabled(), c.enabled);
        pane->hide();
        pane->show();
        const bool filled = !c.secret.isEmpty() && !c.sid.isEmpty() && !c.phone.isEmpty();
        // Notifications are now the reverse of the case. The first case ends disabled, while the
        // second, with all fields filled, ends enabled.
        EXPECT_EQ(pane->sendMsgClients->isEnabled(), !c.notifications && filled);
        EXPECT_EQ(pane->sendMsgTeamMembers->isEnabled(), !c.notifications && filled);
        pane->closeSending();
        // Carries out the pending deletion at once, so the next case doesn't meet this pane.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SendingPane, SelectAllBoxesSelectEveryRowOrNone) {
    seed(DirectoryEntity::Clients,
         {person("Jones", "+1"), person("Smith", "+2"), person("Brown", "+3")});
    seed(DirectoryEntity::TeamMembers, {person("Ann", "+4"), person("Bo", "+5")});
    ViewControllerSending* pane = show();
    ASSERT_EQ(pane->clientsTable->model()->rowCount(), 3);
    // A selection in the other table, there to show that the clients' box leaves it alone.
    selectRows(pane->teamMembers, {1});

    QTest::mouseClick(pane->allClients, Qt::LeftButton);
    EXPECT_EQ(selectedRows(pane->clientsTable), QList<int>({0, 1, 2}));
    EXPECT_EQ(selectedRows(pane->teamMembers), QList<int>({1})) << "the other list is untouched";

    QTest::mouseClick(pane->allClients, Qt::LeftButton);
    EXPECT_TRUE(selectedRows(pane->clientsTable).isEmpty());

    // Rows picked by hand leave the box as it was; the mixed state clears like off.
    selectRows(pane->clientsTable, {0, 2});
    EXPECT_EQ(selectedRows(pane->clientsTable), QList<int>({0, 2}));
    EXPECT_EQ(pane->allClients->checkState(), Qt::Unchecked);
    // Clicking this two-state box can't produce the mixed state, so it is set in code and the
    // handler is called directly.
    pane->allClients->setCheckState(Qt::PartiallyChecked);
    pane->selectClients();
    EXPECT_TRUE(selectedRows(pane->clientsTable).isEmpty());

    // Row 1 was already selected, and the box adds row 0 to it.
    QTest::mouseClick(pane->allTeamMembers, Qt::LeftButton);
    EXPECT_EQ(selectedRows(pane->teamMembers), QList<int>({0, 1}));
}

TEST_F(SendingPane, ScheduleToSelectedClientsInTheOrderOfTheRows) {
    // Brown has no phone number. His messages are still handed to the gateway, with an empty
    // number.
    seed(DirectoryEntity::Clients,
         {person("Jones", "+1"), person("Smith", "+2"), person("Brown", std::nullopt)});
    addTask(jobFor("Paint", "Brown", QDateTime(QDate(2021, 3, 5), QTime(12, 0))));
    // The task spells the client in lower case. It still matches the row "Jones", and the heading
    // takes the task's spelling.
    addTask(jobFor("Roof", "jones", QDateTime(QDate(2021, 3, 2), QTime(12, 0))));
    // Smith's task falls within the week too, but his row isn't selected, so nothing of it may
    // appear.
    addTask(jobFor("Mow", "Smith", QDateTime(QDate(2021, 3, 3), QTime(12, 0))));
    ViewControllerSending* pane = show();
    setWindow(pane);
    // Picked from the bottom up: the run still goes in the order of the rows.
    selectRows(pane->clientsTable, {2, 0});

    dialogs.press("OK");
    QTest::mouseClick(pane->sendMsgClients, Qt::LeftButton);
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].question,
              "Are you sure that you want to send Schedules via SMS using Twilio?");
    EXPECT_TRUE(runs.isRunning());
    // All three send buttons are locked during a run, so no second one can be started from the
    // pane.
    EXPECT_FALSE(pane->sendMsgClients->isEnabled());
    EXPECT_FALSE(pane->sendMsgTeamMembers->isEnabled());
    EXPECT_FALSE(pane->sendSMSClientsTeamMembers->isEnabled());
    EXPECT_EQ(pane->sendingInfo->text(), "Sending...");
    // Two clients with a heading, one task and a footer each make 6 steps, known before the run
    // ends.
    EXPECT_EQ(pane->progressBar->maximum(), 6);

    // Changing the selection during the run changes nothing in it.
    selectRows(pane->clientsTable, {1});
    finish();
    const std::vector<SentMessage> expected = {
        {"Weekly plan\nClient Schedule: jones\n3/1/21-3/7/21\n\r", "+1"},
        {"3/2/21 09:00AM-3/2/21 11:30AM Roof-Ann", "+1"},
        {"Thank you", "+1"},
        {"Weekly plan\nClient Schedule: Brown\n3/1/21-3/7/21\n\r", ""},
        {"3/5/21 09:00AM-3/5/21 11:30AM Paint-Ann", ""},
        {"Thank you", ""},
    };
    EXPECT_EQ(gateway.sent(), expected);
    EXPECT_EQ(pane->sendingInfo->text(), "Steps Performed:6 Schedules#:2");
    EXPECT_EQ(pane->progressBar->minimum(), 0);
    EXPECT_EQ(pane->progressBar->maximum(), 6);
    EXPECT_EQ(pane->progressBar->value(), 6);
    EXPECT_TRUE(pane->sendMsgClients->isEnabled());
    EXPECT_TRUE(pane->sendSMSClientsTeamMembers->isEnabled());
    EXPECT_EQ(dialogs.requests.size(), 1) << "no error dialog";
}

TEST_F(SendingPane, PaneClosedAndOpenedAgainFollowsTheRun) {
    seed(DirectoryEntity::TeamMembers, {person("Ann", "+4"), person("Bo", "+5")});
    Gate gate;
    // Holds the second message, index 1, until the gate opens. The gateway is called off the GUI
    // thread, otherwise this wait would block the test as well. The gate is captured by reference,
    // so the run must end before the test does.
    gateway.during = [&gate](int index) {
        if (index == 1) {
            gate.wait();
        }
    };
    // The held message is also the one that fails, and its index returns in the text "Error reply
    // 1".
    gateway.failing = {1};
    tskMgr().setNotification(false); // the free-text run is not gated, and ends enabling all
    QPointer<ViewControllerSending> pane = show();
    EXPECT_FALSE(pane->sendMsgClients->isEnabled());
    QTest::mouseClick(pane->allTeamMembers, Qt::LeftButton);
    QTest::keyClicks(pane->smsText, "Storm: no work today");
    dialogs.press("OK");
    QTest::mouseClick(pane->sendSMSClientsTeamMembers, Qt::LeftButton);
    // From here the first message is through and the second is waiting, so the run stays put while
    // the window is closed and opened again.
    ASSERT_TRUE(gateway.waitForCalls(2));

    QTest::mouseClick(pane->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old pane has to be really gone, or the next show could prove nothing about a new one
    // joining the run.
    EXPECT_TRUE(pane.isNull());
    EXPECT_TRUE(runs.isRunning()) << "the run goes on without its window";

    ViewControllerSending* again = show();
    EXPECT_FALSE(again->sendMsgClients->isEnabled());
    EXPECT_FALSE(again->sendSMSClientsTeamMembers->isEnabled());
    // A free-text run counts from 1 to the number of recipients, here 2, while a schedule run
    // starts at 0.
    EXPECT_EQ(again->progressBar->minimum(), 1);
    EXPECT_EQ(again->progressBar->maximum(), 2);
    // The new pane learns the progress from the event loop, so its text may not be there at once.
    ASSERT_TRUE(waitUntil(
        [again] { return again->sendingInfo->text() == "Performing Step#:1 Sending Message#:1"; }));
    EXPECT_EQ(again->progressBar->value(), 1);

    // Scripted before the gate opens, because the error report appears while finish() is waiting.
    dialogs.press("OK");
    gate.open();
    finish();
    // The failed message still counts as a performed step.
    EXPECT_EQ(again->sendingInfo->text(), "Performing Step#:2 Sending Message#:2");
    // Notifications are off, so the schedule buttons were disabled at first. The end of a run
    // enables them without asking the settings.
    EXPECT_TRUE(again->sendMsgClients->isEnabled()) << "the end of a run enables all three";
    EXPECT_TRUE(again->sendMsgTeamMembers->isEnabled());
    EXPECT_TRUE(again->sendSMSClientsTeamMembers->isEnabled());
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests[1].text,
              "Error Sending Messages. Check Twilio Configuration.\nError reply 1");
    // The recording holds the failed message as well as the delivered one.
    EXPECT_EQ(gateway.sent(), (std::vector<SentMessage>{{"Storm: no work today", "+4"},
                                                        {"Storm: no work today", "+5"}}));
}

TEST_F(SendingPane, BarIsNeverBusyAndStartsEachRunAfresh) {
    seed(DirectoryEntity::Clients, {person("Jones", "+1")});
    ViewControllerSending* pane = show();
    // QProgressBar shows its moving busy state when minimum and maximum are both 0.
    EXPECT_NE(pane->progressBar->maximum(), 0) << "a fresh bar is not busy";

    // No task: a schedule run of total 0.
    selectRows(pane->clientsTable, {0});
    dialogs.press("OK");
    QTest::mouseClick(pane->sendMsgClients, Qt::LeftButton);
    EXPECT_EQ(pane->progressBar->minimum(), 0);
    // A total of 0 must not become the maximum, since the range 0 to 0 would make the bar busy. It
    // is raised to 1 and the value stays 0.
    EXPECT_EQ(pane->progressBar->maximum(), 1);
    EXPECT_EQ(pane->progressBar->value(), 0);
    finish();
    EXPECT_EQ(pane->sendingInfo->text(), "Steps Performed:0 Schedules#:0");
    EXPECT_EQ(pane->progressBar->maximum(), 1);

    // A free run after a finished one opens with an empty bar, not the last run's value.
    dialogs.press("OK");
    QTest::mouseClick(pane->sendSMSClientsTeamMembers, Qt::LeftButton);
    // Jones is still selected, so the range is 1 to 1. Only a value below 1 shows that nothing has
    // been sent yet.
    EXPECT_EQ(pane->progressBar->minimum(), 1);
    EXPECT_LT(pane->progressBar->value(), 1);
    finish();
    EXPECT_EQ(pane->progressBar->value(), 1);
    // The previous run left the value at 1, so this one shows that the bar is emptied before it
    // starts.
    dialogs.press("OK");
    QTest::mouseClick(pane->sendSMSClientsTeamMembers, Qt::LeftButton);
    EXPECT_LT(pane->progressBar->value(), 1);
    finish();

    // Nothing selected: the notice follows the confirmation, the bar is not busy.
    pane->clientsTable->clearSelection();
    // Cancel answers the confirmation and OK the notice, so the notice comes up even after the
    // confirmation was declined.
    dialogs.press("Cancel").press("OK");
    QTest::mouseClick(pane->sendMsgClients, Qt::LeftButton);
    EXPECT_EQ(dialogs.requests.back().text, "No Client Selected");
    EXPECT_EQ(pane->progressBar->maximum(), 1);
    // The summary of the earlier run is cleared, although no new run started.
    EXPECT_EQ(pane->sendingInfo->text(), "");
}

TEST_F(SendingPane, PaneOnlyReadsTheDirectory) {
    // The second person has no name. It must stay null in the store and not turn into an empty
    // string.
    seed(DirectoryEntity::Clients, {person("Jones", "+1"), person(std::nullopt, "+2")});
    StoreFile watcher(applicationDataFolder() + "/Model");
    // Noted before the pane exists, so a write made while opening it would be noticed too.
    const QString version = watcher.dataVersion();
    ViewControllerSending* pane = show();
    QTest::mouseClick(pane->allClients, Qt::LeftButton);
    // F2 is Qt's usual key for editing a cell. If the table allowed editing, the typed text would
    // replace the name.
    QTest::keyClick(pane->clientsTable, Qt::Key_F2);
    QTest::keyClicks(pane->clientsTable, "typed");
    EXPECT_EQ(pane->clientsTable->model()->index(0, 0).data().toString(), "Jones");
    // The pane is closed before the store is compared, so a write on closing would also count.
    pane->closeSending();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(watcher.dataVersion(), version);
    EXPECT_EQ(watcher.rows("Clients"), QStringList({"1|Jones|+1", "2|<null>|+2"}));
}

TEST_F(SendingPane, EveryControlHasAnAccessibleName) {
    ViewControllerSending* pane = show();
    EXPECT_EQ(pane->minimumSize(), QSize(469, 763));
    EXPECT_EQ(pane->windowTitle(), "Send Messages");
    // Checks every child that takes focus, and also labels and progress bars, which take none but
    // are read out. Children without an object name are skipped, so a new control has to be named
    // to be covered. Names beginning with "qt_" belong to Qt's own inner widgets.
    for (QWidget* control : pane->findChildren<QWidget*>()) {
        const bool interactive = control->focusPolicy() != Qt::NoFocus ||
                                 qobject_cast<QLabel*>(control) ||
                                 qobject_cast<QProgressBar*>(control);
        if (interactive && !control->objectName().isEmpty() &&
            !control->objectName().startsWith("qt_")) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
        }
    }
}

TEST_F(SendingPane, OpenedOnceFromTheWindowsMenu) {
    NotificationCenter::defaultCenter().removeAllObservers();
    {
        // Lives in an inner block, so the window and its panes are gone before the observers are
        // removed below.
        ViewController window;
        SendingWindows::install(window, runs);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* send = window.findChild<QAction*>("actionSendMessages");
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->text(), "Send Messages");
        send->trigger();
        // The second trigger must lead to the pane that is already open.
        send->trigger();
        int open = 0;
        for (auto* pane : window.findChildren<ViewControllerSending*>()) {
            // Counts visible panes only; a hidden one would not be a second window to the user.
            open += pane->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(open, 1);
    }
    NotificationCenter::defaultCenter().removeAllObservers();
}
