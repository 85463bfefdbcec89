/*
 * Runs a SendRunController from start to end and checks what it sends, shows and asks. A test
 * queues the answers the dialogs will get, starts a run, and then lets finish() bring it to its
 * end; messages go out on another thread, so hooks in the gateway can hold or change a run at a
 * given message. Progress reaches the window's sink through a queue. The task settings and
 * sendState() are shared between runs, which is why cases in a loop set up again what they check.
 */
#include "SmsTestSupport.h"
#include "sms/SendPause.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace quenzo;
using namespace quenzo::test;
using sms::SendProgress;
using sms::SendRunKind;

namespace {

const QString scheduleQuestion =
    "Are you sure that you want to send Schedules via SMS using Twilio?";
const QString scheduleText =
    "Scheduling data vill be sent using your Twilio Account info configured in Settings. Make "
    "sure your Twilio information is configured properly in Settings and you tested it by Sending "
    "a Test message from the Settings window. Please refer to your Twilio license for privacy "
    "info.";
const QString freeQuestion = "Are you sure that you want to send SMS messages using Twilio?";
const QString freeText =
    "SMS data vill be sent using your Twilio Account info configured in Settings. Make sure your "
    "Twilio information is configured properly in Settings and you tested it by Sending a Test "
    "message from the Settings window. Please refer to your Twilio license for privacy info.";
// Only the start of the error text: the last error reply is appended, as in errorText + "Error
// reply 0".
const QString errorText = "Error Sending Messages. Check Twilio Configuration.\n";

const QDateTime windowStart = at(2021, 3, 1);
const QDateTime windowEnd = at(2021, 3, 7);

// Start and end fall on one day, and the hours are those line() writes, so line() can predict the
// message for a task made here.
task jobFor(const QString& name, const QString& client, const QString& teamMember,
            const QDateTime& date) {
    return task{.date = date,
                .name = name,
                .client = client,
                .teamMember = teamMember,
                .due = date,
                .startHour = 9,
                .startMin = 0,
                .endHour = 11,
                .endMin = 30};
}

QString line(const QString& day, const QString& name, const QString& other) {
    return day + " 09:00AM-" + day + " 11:30AM " + name + "-" + other;
}

// The name has to be written as the earliest matching task spells it, not as the recipient does.
QString header(const QString& label, const QString& who, const QString& title = "Weekly plan") {
    return title + "\n" + label + who + "\n3/1/21-3/7/21\n\r";
}

std::vector<DirectoryRecord> one(const QString& name, const QString& phone) {
    return {person(name, phone)};
}

// Starts a run of the kind with these recipients (a free run sends to the clients and to
// `teamMembers`).
bool startRun(sms::SendRunController& runs, SendRunKind kind,
              const std::vector<DirectoryRecord>& recipients,
              const std::vector<DirectoryRecord>& teamMembers = {}, const QString& text = "Hello") {
    switch (kind) {
    case SendRunKind::ClientSchedule:
        return runs.sendScheduleToClients(recipients, windowStart, windowEnd);
    case SendRunKind::TeamMemberSchedule:
        return runs.sendScheduleToTeamMembers(recipients, windowStart, windowEnd);
    case SendRunKind::FreeMessage:
        return runs.sendSingleSMSToClientTeamMember(recipients, teamMembers, text);
    }
    // Reached only by a value outside the three kinds; the switch has no default, so a compiler
    // can warn when a new kind is left out.
    return false;
}

} // namespace

// The question is asked first even when nobody is selected, and the notice follows whether the
// answer was OK or Cancel. With a selection, Cancel ends the matter after one dialog. Either way
// the start returns false.
TEST_F(SendRunTest, NothingStartsWithoutSelectionOrConfirmation) {
    struct Case {
        SendRunKind kind;
        bool selected;
        const char* answer;
        QString question;
        QString text;
        std::optional<QString> notice;
    };
    addTask(jobFor("one", "Jones", "Ann", at(2021, 3, 2)));
    addTask(jobFor("two", "Jones", "Ann", at(2021, 3, 3)));
    addTask(jobFor("three", "Jones", "Ann", at(2021, 3, 4)));
    for (const Case& c : {
             Case{SendRunKind::ClientSchedule, false, "OK", scheduleQuestion, scheduleText,
                  QString("No Client Selected")},
             Case{SendRunKind::ClientSchedule, false, "Cancel", scheduleQuestion, scheduleText,
                  QString("No Client Selected")},
             Case{SendRunKind::ClientSchedule, true, "Cancel", scheduleQuestion, scheduleText,
                  std::nullopt},
             Case{SendRunKind::TeamMemberSchedule, false, "OK", scheduleQuestion, scheduleText,
                  QString("No Team Member Selected")},
             Case{SendRunKind::TeamMemberSchedule, false, "Cancel", scheduleQuestion, scheduleText,
                  QString("No Team Member Selected")},
             Case{SendRunKind::TeamMemberSchedule, true, "Cancel", scheduleQuestion, scheduleText,
                  std::nullopt},
             Case{SendRunKind::FreeMessage, false, "OK", freeQuestion, freeText,
                  QString("No Client or Team Member Selected")},
             Case{SendRunKind::FreeMessage, false, "Cancel", freeQuestion, freeText,
                  QString("No Client or Team Member Selected")},
             Case{SendRunKind::FreeMessage, true, "Cancel", freeQuestion, freeText, std::nullopt},
         }) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.kind) << " selected " << c.selected << " " << c.answer);
        dialogs.requests.clear();
        sink.shown.clear();
        // Set to false so that the check for true below shows that a refused start resets it.
        sms::sendState().setSuccess(false);
        dialogs.press(c.answer);
        if (c.notice) {
            dialogs.press("OK");
        }
        const std::vector<DirectoryRecord> recipients =
            c.selected ? one("Jones", "+100") : std::vector<DirectoryRecord>{};
        EXPECT_FALSE(startRun(runs, c.kind, recipients));

        ASSERT_EQ(dialogs.requests.size(), c.notice ? 2 : 1);
        EXPECT_EQ(dialogs.requests[0].question, c.question);
        EXPECT_EQ(dialogs.requests[0].text, c.text);
        EXPECT_EQ(dialogs.requests[0].buttons, QStringList({"OK", "Cancel"}));
        if (c.notice) {
            EXPECT_EQ(dialogs.requests[1].text, *c.notice);
            EXPECT_EQ(dialogs.requests[1].question, "");
        }
        if (c.kind == SendRunKind::FreeMessage) {
            // A free run touches neither the bar nor the text before it starts.
            EXPECT_TRUE(sink.shown.empty());
        } else {
            // A schedule empties the text and resets the bar before it asks.
            ASSERT_EQ(sink.shown.size(), 1u);
            // The total is recipients times tasks, 1 x 3, or 0 x 3 with nobody selected, and it is
            // worked out before the question.
            EXPECT_EQ(sink.shown[0], (SendProgress{0, c.selected ? 3 : 0, 0, false, "", false}));
        }
        EXPECT_TRUE(sms::sendState().success());
        EXPECT_FALSE(runs.isRunning());
        // Nothing waits in the queue either, so no late update can reach the window after a
        // refusal.
        EXPECT_EQ(queue.pending(), 0u);
    }
    EXPECT_TRUE(gateway.sent().empty());
}

// An empty task list is no reason to refuse: the run starts with a total of 1 x 0 steps and ends
// without a message, since a header goes out only with a matching task.
TEST_F(SendRunTest, ScheduleWithoutTasksCompletesAtZero) {
    struct Case {
        SendRunKind kind;
        QString finalText;
    };
    for (const Case& c : {Case{SendRunKind::ClientSchedule, "Steps Performed:0 Schedules#:0"},
                          Case{SendRunKind::TeamMemberSchedule, "Steps Performed:0 Schedules:0"}}) {
        sink.shown.clear();
        dialogs.press("OK");
        ASSERT_TRUE(startRun(runs, c.kind, one("Jones", "+100")));
        finish();
        // The whole sequence of texts: the reset before the question, the start, one count and the
        // closing text.
        EXPECT_EQ(sink.texts(),
                  QStringList({"", "Sending...", "Steps Performed:0 of 0 Sending Schedule#:0",
                               c.finalText}));
        EXPECT_EQ(sink.shown.back(), (SendProgress{0, 0, 0, false, c.finalText, false}));
        EXPECT_EQ(dialogs.requests.size(), 1) << "no error dialog";
        dialogs.requests.clear();
    }
    EXPECT_TRUE(gateway.sent().empty());
}

TEST_F(SendRunTest, ClientScheduleSendsEachClientItsTasksInDateOrder) {
    // Ten tasks, added out of date order; Jones has three in the window (one written in
    // capitals) and one after it, Smith two; the others name nobody selected.
    addTask(jobFor("Paint", "Jones", "Bob", at(2021, 3, 5)));
    addTask(jobFor("Mow", "Smith", "Ann", at(2021, 3, 4)));
    addTask(jobFor("Clean windows", "JONES", "Ann", at(2021, 3, 2)));
    addTask(jobFor("Later", "Jones", "Ann", at(2021, 3, 8)));
    addTask(jobFor("Fence", "Brown", "Ann", at(2021, 3, 3)));
    addTask(jobFor("Gutter", "Jones", "Cy", at(2021, 3, 3)));
    addTask(jobFor("Roof", "Smith", "Bob", at(2021, 3, 1)));
    addTask(jobFor("Shed", "Brown", "Bob", at(2021, 3, 6)));
    addTask(jobFor("Before", "Smith", "Ann", at(2021, 2, 28)));
    addTask(jobFor("Hedge", "Nobody", "Ann", at(2021, 3, 2)));
    const QStringList listOrder = keysOf(tskMgr().tasks);

    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToClients({person("Jones", "+100"), person("Smith", "+200")},
                                           windowStart, windowEnd));
    // Looked at before finish(): the start itself has already shown "Sending..." and the total,
    // two recipients times ten tasks.
    EXPECT_TRUE(runs.isRunning());
    EXPECT_EQ(sink.shown.back(), (SendProgress{0, 20, 0, false, "Sending...", true}));
    finish();

    const QString clientLabel = "Client Schedule: ";
    // Header, lines by date and footer go to one client before the next begins: 5 messages for
    // Jones and 4 for Smith. The header says JONES because it takes the name from the earliest
    // matching task, Clean windows.
    const std::vector<SentMessage> expected = {
        {header(clientLabel, "JONES"), "+100"},
        {line("3/2/21", "Clean windows", "Ann"), "+100"},
        {line("3/3/21", "Gutter", "Cy"), "+100"},
        {line("3/5/21", "Paint", "Bob"), "+100"},
        {"Thank you", "+100"},
        {header(clientLabel, "Smith"), "+200"},
        {line("3/1/21", "Roof", "Bob"), "+200"},
        {line("3/4/21", "Mow", "Ann"), "+200"},
        {"Thank you", "+200"},
    };
    EXPECT_EQ(gateway.sent(), expected);
    // A step is counted for each pair of recipient and task, matching or not, hence 20; a schedule
    // only for a match in the window, 3 + 2 = 5.
    EXPECT_EQ(sink.shown.back(),
              (SendProgress{0, 20, 20, false, "Steps Performed:20 Schedules#:5", false}));
    // Every progress update in between tells the steps of the run's total.
    for (const SendProgress& p : sink.shown) {
        if (p.sendingInfo.startsWith("Steps Performed:") && p.running) {
            EXPECT_TRUE(p.sendingInfo.contains(" of 20 Sending Schedule#:"))
                << p.sendingInfo.toStdString();
        }
    }
    EXPECT_EQ(sms::sendState().progressIndex(), 20);
    EXPECT_EQ(sms::sendState().noOfSchedules(), 5);
    EXPECT_EQ(dialogs.requests.size(), 1) << "no error dialog";
    EXPECT_EQ(keysOf(tskMgr().tasks), listOrder) << "the task list itself is not reordered";
}

TEST_F(SendRunTest, TeamMemberScheduleNamesTheClients) {
    addTask(jobFor("Mow", "Smith", "ann", at(2021, 3, 4)));
    // The name in lower case on the task above still matches Ann; the header shows Ann because
    // Roof, on the first, is the earliest match.
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 1, 23, 59)));
    addTask(jobFor("Shed", "Brown", "Bob", at(2021, 3, 2)));
    // An empty title still leaves its line break, so the message begins with "\nTeam Member
    // Schedule: ".
    tskMgr().setMessageTitle("");

    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToTeamMembers(one("Ann", "+300"), windowStart, windowEnd));
    finish();

    const std::vector<SentMessage> expected = {
        {header("Team Member Schedule: ", "Ann", ""), "+300"},
        {line("3/1/21", "Roof", "Jones"), "+300"},
        {line("3/4/21", "Mow", "Smith"), "+300"},
        {"Thank you", "+300"},
    };
    EXPECT_EQ(gateway.sent(), expected);
    EXPECT_EQ(sink.shown.back(),
              (SendProgress{0, 3, 3, false, "Steps Performed:3 Schedules:2", false}));
}

TEST_F(SendRunTest, HiddenAndClosedTasksAreScheduledLikeAnyOther) {
    task hidden = jobFor("Roof", "Jones", "Ann", at(2021, 3, 2));
    // Neither this field nor the status below takes part in the choice of tasks, only name and
    // date do; a filter on either would shorten the four messages expected below.
    hidden.hidden = true;
    task closed = jobFor("Mow", "Jones", "Ann", at(2021, 3, 3));
    closed.status = 1;
    addTask(hidden);
    addTask(closed);

    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToClients(one("Jones", "+100"), windowStart, windowEnd));
    finish();
    const std::vector<SentMessage> expected = {
        {header("Client Schedule: ", "Jones"), "+100"},
        {line("3/2/21", "Roof", "Ann"), "+100"},
        {line("3/3/21", "Mow", "Ann"), "+100"},
        {"Thank you", "+100"},
    };
    EXPECT_EQ(gateway.sent(), expected);
}

TEST_F(SendRunTest, ScheduleTakesTheSearchHitsOnly) {
    addTask(jobFor("Mow", "Jones", "Ann", at(2021, 3, 4)));
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 2)));
    addTask(jobFor("Shed", "Jones", "Ann", at(2021, 3, 3)));
    tskMgr().setIsSearching(true);
    // Index 1 is Roof, so Mow and Shed remain as the hits. The run works on this list, which gives
    // a total of 2, not 3.
    tskMgr().tasks.removeAt(1);

    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToClients(one("Jones", "+100"), windowStart, windowEnd));
    // Changing the list during the run changes nothing in it.
    tskMgr().setIsSearching(false);
    finish();

    const std::vector<SentMessage> expected = {
        {header("Client Schedule: ", "Jones"), "+100"},
        {line("3/3/21", "Shed", "Ann"), "+100"},
        {line("3/4/21", "Mow", "Ann"), "+100"},
        {"Thank you", "+100"},
    };
    EXPECT_EQ(gateway.sent(), expected);
    EXPECT_EQ(sink.shown.back().sendingInfo, "Steps Performed:2 Schedules#:2");
}

TEST_F(SendRunTest, FreeMessageGoesToClientsThenTeamMembers) {
    // Not gated by the notifications switch; the text exactly as typed.
    tskMgr().setNotification(false);
    std::vector<int> stepsSeen;
    // The hook runs on the sending thread in the middle of a call, before the step is counted, so
    // it sees 0, 1 and 2 for three messages. The list is read after finish(), when no more calls
    // come.
    gateway.during = [&stepsSeen](int) { stepsSeen.push_back(sms::sendState().progressIndex()); };

    dialogs.press("OK");
    ASSERT_TRUE(runs.sendSingleSMSToClientTeamMember(
        {person("Jones", "+100"), person("Smith", std::nullopt)}, {person("Ann", "+100")},
        "  Storm warning: no work today "));
    // The total is clients plus team members, 2 + 1, with no tasks involved. A free run also
    // animates the bar, which a schedule doesn't.
    EXPECT_EQ(sink.shown.back(), (SendProgress{1, 3, 0, true, "Sending...", true}));
    finish();

    const QString text = "  Storm warning: no work today ";
    // A missing phone becomes an empty number and is still handed to the gateway, and +100 gets
    // the text twice because equal numbers aren't merged.
    EXPECT_EQ(gateway.sent(),
              (std::vector<SentMessage>{{text, "+100"}, {text, ""}, {text, "+100"}}));
    EXPECT_EQ(stepsSeen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sink.shown.back(),
              (SendProgress{1, 3, 3, false, "Performing Step#:3 Sending Message#:3", false}));
    for (const SendProgress& p : sink.shown) {
        if (p.running && p.sendingInfo != "Sending...") {
            EXPECT_TRUE(p.sendingInfo.startsWith("Performing Step#:"))
                << p.sendingInfo.toStdString();
            EXPECT_TRUE(p.animating);
        }
    }
    EXPECT_EQ(dialogs.requests.size(), 1) << "no error dialog";
}

// An empty text isn't left out here, unlike an empty schedule footer: both recipients get a
// message and both steps count.
TEST_F(SendRunTest, EmptyFreeMessageIsSentToEveryone) {
    dialogs.press("OK");
    ASSERT_TRUE(
        runs.sendSingleSMSToClientTeamMember({}, {person("Ann", "+1"), person("Bo", "+2")}, ""));
    finish();
    EXPECT_EQ(gateway.sent(), (std::vector<SentMessage>{{"", "+1"}, {"", "+2"}}));
    EXPECT_EQ(sink.shown.back().sendingInfo, "Performing Step#:2 Sending Message#:2");
}

// Failures don't end a run: all four messages go out and one dialog at the end shows the latest
// error reply, so {1, 2} gives "Error reply 2". The failing indexes count messages from 0.
TEST_F(SendRunTest, AnyFailedSendShowsTheErrorDialog) {
    struct Case {
        SendRunKind kind;
        std::set<int> failing;
        bool silent;
        std::optional<QString> reply;
    };
    // A schedule to Jones of two tasks is four messages; a free run to four people four too.
    addTask(jobFor("Mow", "Jones", "Ann", at(2021, 3, 4)));
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 2)));
    const std::vector<DirectoryRecord> people = {person("Jones", "+1"), person("Smith", "+2"),
                                                 person("Ann", "+3"), person("Bo", "+4")};
    for (const Case& c : {
             Case{SendRunKind::ClientSchedule, {}, false, std::nullopt},
             Case{SendRunKind::ClientSchedule, {0}, false, QString("Error reply 0")},
             Case{SendRunKind::ClientSchedule, {3}, false, QString("Error reply 3")},
             Case{SendRunKind::ClientSchedule, {1, 2}, false, QString("Error reply 2")},
             Case{SendRunKind::TeamMemberSchedule, {0}, false, QString("Error reply 0")},
             Case{SendRunKind::FreeMessage, {}, false, std::nullopt},
             Case{SendRunKind::FreeMessage, {0}, false, QString("Error reply 0")},
             Case{SendRunKind::FreeMessage, {3}, false, QString("Error reply 3")},
             // A failure with no reply shows the last error reply there was.
             Case{SendRunKind::FreeMessage, {2}, true, QString("earlier reply")},
         }) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " failing "
                                        << testing::PrintToString(c.failing));
        // A new gateway for each case starts its message count at 0 again, which the failing
        // indexes rely on. It is declared before the controller and so outlives it.
        RecordingGateway recording;
        recording.failing = c.failing;
        recording.silentFailures = c.silent;
        sms::SendRunController controller(recording.gateway(), std::chrono::milliseconds(5));
        // The reply is shared state and survives from one run to the next; the silent case needs a
        // known one to fall back on, and the cases without failure show that an old reply alone
        // brings no dialog.
        sms::sendState().setLastResponse("earlier reply");
        dialogs.requests.clear();
        dialogs.press("OK");
        if (c.reply) {
            dialogs.press("OK");
        }
        const std::vector<DirectoryRecord> jones = one("Jones", "+1");
        switch (c.kind) {
        case SendRunKind::ClientSchedule:
            ASSERT_TRUE(controller.sendScheduleToClients(jones, windowStart, windowEnd));
            break;
        case SendRunKind::TeamMemberSchedule:
            ASSERT_TRUE(
                controller.sendScheduleToTeamMembers(one("Ann", "+3"), windowStart, windowEnd));
            break;
        case SendRunKind::FreeMessage:
            ASSERT_TRUE(controller.sendSingleSMSToClientTeamMember({people[0], people[1]},
                                                                   {people[2], people[3]}, "Hi"));
            break;
        }
        finish(controller);
        EXPECT_EQ(recording.sent().size(), 4u);
        ASSERT_EQ(dialogs.requests.size(), c.reply ? 2 : 1);
        if (c.reply) {
            EXPECT_EQ(dialogs.requests[1].text, errorText + *c.reply);
        }
        // One failure is enough to leave this false, even when the later messages succeed; a case
        // without failures is true after failed ones because each start sets it anew.
        EXPECT_EQ(sms::sendState().success(), c.failing.empty());
    }
}

TEST_F(SendRunTest, SwitchTurnedOffMidRunStopsTheMessagesNotTheCounting) {
    addTask(jobFor("Mow", "Jones", "Ann", at(2021, 3, 4)));
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 2)));
    addTask(jobFor("Shed", "Jones", "Ann", at(2021, 3, 3)));
    addTask(jobFor("Fence", "Smith", "Ann", at(2021, 3, 3)));
    // The switch goes off while message 1, the first task line, is already in the gateway, so that
    // one still counts as sent. The later messages find it off and are held back.
    gateway.during = [](int index) {
        if (index == 1) {
            tskMgr().setNotification(false);
        }
    };
    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToClients({person("Jones", "+1"), person("Smith", "+2")},
                                           windowStart, windowEnd));
    finish();
    EXPECT_EQ(gateway.sent(),
              (std::vector<SentMessage>{{header("Client Schedule: ", "Jones"), "+1"},
                                        {line("3/2/21", "Roof", "Ann"), "+1"}}));
    // Two recipients times four tasks are 8 steps, and all 4 matches count as schedules although
    // one line went out. Messages held back by the switch aren't failures, so success stays true.
    EXPECT_EQ(sms::sendState().progressIndex(), 8);
    EXPECT_EQ(sms::sendState().noOfSchedules(), 4);
    EXPECT_TRUE(sms::sendState().success());
    EXPECT_EQ(sink.shown.back().sendingInfo, "Steps Performed:8 Schedules#:4");
}

TEST_F(SendRunTest, FooterIsLeftOutOnlyWhenEmpty) {
    struct Case {
        QString footer;
        size_t messages;
    };
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 2)));
    // Header and task line make 2 messages; a footer of one blank isn't trimmed and makes a third.
    for (const Case& c : {Case{"", 2}, Case{" ", 3}}) {
        RecordingGateway recording;
        sms::SendRunController controller(recording.gateway(), std::chrono::milliseconds(5));
        tskMgr().setMessageFooter(c.footer);
        dialogs.press("OK");
        ASSERT_TRUE(controller.sendScheduleToClients(one("Jones", "+1"), windowStart, windowEnd));
        finish(controller);
        const std::vector<SentMessage> sent = recording.sent();
        ASSERT_EQ(sent.size(), c.messages) << '"' << c.footer.toStdString() << '"';
        EXPECT_EQ(sent[1].message, line("3/2/21", "Roof", "Ann"));
        if (c.messages == 3) {
            EXPECT_EQ(sent[2], (SentMessage{" ", "+1"}));
        }
    }
}

TEST_F(SendRunTest, EachRecipientIsMatchedOnItsOwn) {
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 2)));
    addTask(jobFor("Mow", "Jones", "Ann", at(2021, 3, 3)));
    // Two clients of one name each get the same schedule at their own number; a client with no
    // name, and one with no phone, get what their names give them.
    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToClients({person("Jones", "+1"), person(std::nullopt, "+9"),
                                            person("jones", "+2"), person("Jones", std::nullopt)},
                                           windowStart, windowEnd));
    finish();
    const std::vector<SentMessage> sent = gateway.sent();
    // Three of the four recipients match, each with header, two lines and footer: 3 x 4 = 12. The
    // one without a name matches no task and gets nothing, not even a header.
    ASSERT_EQ(sent.size(), 12u);
    // The blocks of four follow the recipients' order, at 0, 4 and 8; equal texts show that the
    // recipient's own spelling, "jones", isn't in the header.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].toNumber, "+1");
        EXPECT_EQ(sent[4 + i].toNumber, "+2");
        EXPECT_EQ(sent[8 + i].toNumber, "");
        EXPECT_EQ(sent[i].message, sent[4 + i].message);
        EXPECT_EQ(sent[i].message, sent[8 + i].message);
    }
    // The nameless client still costs its steps: 4 recipients x 2 tasks = 8, with 3 x 2 = 6
    // schedules.
    EXPECT_EQ(sink.shown.back().sendingInfo, "Steps Performed:8 Schedules#:6");
}

TEST_F(SendRunTest, StartAfterEndSendsNothingButCountsEveryStep) {
    addTask(jobFor("Roof", "Jones", "Ann", at(2021, 3, 2)));
    addTask(jobFor("Mow", "Jones", "Ann", at(2021, 3, 3)));
    addTask(jobFor("Shed", "Jones", "Ann", at(2021, 3, 7)));
    dialogs.press("OK");
    ASSERT_TRUE(runs.sendScheduleToClients({person("Jones", "+1"), person("Jones", "+2")},
                                           windowEnd, windowStart));
    finish();
    EXPECT_TRUE(gateway.sent().empty());
    // All 2 x 3 steps are gone through although no task can lie in a window that ends before it
    // starts; with no match there is no header or footer either.
    EXPECT_EQ(sink.shown.back(),
              (SendProgress{0, 6, 6, false, "Steps Performed:6 Schedules#:0", false}));
    EXPECT_EQ(dialogs.requests.size(), 1) << "no error dialog";
}

TEST_F(SendRunTest, SecondRunIsRefusedWhileOneGoesOn) {
    Gate gate;
    // Holds the run inside its first message, so it is surely going on while the other starts are
    // tried.
    gateway.during = [&gate](int index) {
        if (index == 0) {
            gate.wait();
        }
    };
    dialogs.press("OK");
    ASSERT_TRUE(runs.sendSingleSMSToClientTeamMember({person("Jones", "+1")}, {}, "first"));
    ASSERT_TRUE(gateway.waitForCalls(1));
    const size_t shownBefore = sink.shown.size();
    for (SendRunKind kind :
         {SendRunKind::ClientSchedule, SendRunKind::TeamMemberSchedule, SendRunKind::FreeMessage}) {
        EXPECT_FALSE(startRun(runs, kind, one("Smith", "+2"), {}, "second"));
    }
    EXPECT_EQ(dialogs.requests.size(), 1) << "refused without a question";
    EXPECT_EQ(sink.shown.size(), shownBefore) << "the running run's display is left alone";
    // Has to come before finish(), which would otherwise wait for a message that can't end.
    gate.open();
    finish();
    EXPECT_EQ(gateway.sent(), (std::vector<SentMessage>{{"first", "+1"}}));
    EXPECT_EQ(sink.shown.back().sendingInfo, "Performing Step#:1 Sending Message#:1");

    // Once it has completed the next run may start.
    dialogs.press("OK");
    ASSERT_TRUE(runs.sendSingleSMSToClientTeamMember({}, {person("Ann", "+3")}, "next"));
    finish();
    EXPECT_EQ(gateway.sent().back(), (SentMessage{"next", "+3"}));
}

TEST_F(SendRunTest, StopEndsALongPauseAndSendsNothingMore) {
    // Stands for a long pause between messages: the run sits in it when the stop comes, and the
    // stop has to wake it.
    gateway.during = [](int) { sms::sendPause().wait(10000); };
    dialogs.press("OK");
    ASSERT_TRUE(runs.sendSingleSMSToClientTeamMember({person("Jones", "+1"), person("Smith", "+2")},
                                                     {person("Ann", "+3")}, "Hi"));
    ASSERT_TRUE(gateway.waitForCalls(1));

    const auto before = std::chrono::steady_clock::now();
    // Returns once the sending thread has ended, so the one message sent and isRunning() being
    // false can be checked right after it.
    runs.stopAndJoin();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));

    EXPECT_FALSE(runs.isRunning());
    EXPECT_EQ(gateway.sent().size(), 1u);
    // Updates still in the queue are delivered only now, after which the last one shown must say
    // that nothing is running.
    queue.drain();
    EXPECT_FALSE(sink.shown.back().running);
    EXPECT_EQ(sink.shown.back().sendingInfo, "Sending...") << "a stopped run gets no completion";
    EXPECT_EQ(dialogs.requests.size(), 1);
    // Pauses wait again afterwards (a test message from the settings).
    EXPECT_FALSE(sms::sendPause().stopRequested());
}

TEST_F(SendRunTest, WindowAttachesToTheRunningRunAndDetachesOnClose) {
    Gate gate;
    // The first message passes and fails; the second is held, which leaves the run at step 1 of 2
    // while windows come and go.
    gateway.during = [&gate](int index) {
        if (index == 1) {
            gate.wait();
        }
    };
    gateway.failing = {0};
    dialogs.press("OK").press("OK");
    ASSERT_TRUE(
        runs.sendSingleSMSToClientTeamMember({person("Jones", "+1")}, {person("Ann", "+2")}, "Hi"));
    ASSERT_TRUE(gateway.waitForCalls(2));
    // Let a progress update through while the second message is out.
    while (sink.shown.back().sendingInfo == "Sending...") {
        // The wait has a time limit so that the loop can look at the sink again; several rounds
        // may pass before the update with step 1 is shown.
        queue.waitForPending(1, std::chrono::milliseconds(200));
        queue.drain();
    }
    EXPECT_EQ(sink.shown.back().sendingInfo, "Performing Step#:1 Sending Message#:1");
    // From here the sink must get nothing more, which the count taken next checks after the run's
    // end.
    runs.detach(sink);
    const size_t shownByFirst = sink.shown.size();

    // A new window sees the run at once and keeps its send buttons disabled.
    RecordingSink second;
    // attach() shows the current progress itself, without waiting for the next update; the run
    // can't move on while the gate is shut.
    runs.attach(second);
    ASSERT_EQ(second.shown.size(), 1u);
    EXPECT_EQ(second.shown[0],
              (SendProgress{1, 2, 1, true, "Performing Step#:1 Sending Message#:1", true}));
    runs.detach(second);

    // With no window open the run completes and tells of its failure all the same.
    gate.open();
    finish();
    EXPECT_EQ(sink.shown.size(), shownByFirst);
    EXPECT_EQ(second.shown.size(), 1u);
    // The dialog belongs to the run and not to a window, and progress() keeps the final text for
    // whoever asks later.
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests[1].text, errorText + "Error reply 0");
    EXPECT_EQ(runs.progress().sendingInfo, "Performing Step#:2 Sending Message#:2");

    // Attached while nothing runs, a window is left to its own rule.
    RecordingSink third;
    // attach() hands over nothing when no run is going, although progress() still holds the
    // finished one's text.
    runs.attach(third);
    EXPECT_TRUE(third.shown.empty());
}
