/*
 * Checks the helpers behind the user interface: twelve-hour times, one-line previews, comparison
 * by day, date picker values, dialogs and sound. Most tests run through a table of inputs and
 * expected results. The dialog tests queue their answers in a scripted presenter, which replies in
 * place of a user and records each request. Where printed text matters, standard output is
 * captured around the call.
 */
#include "model/UIUtil.h"
#include "QtPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "services/Services.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::ScriptedDialogPresenter;

namespace {
// The month is always March 2024, so `day` may run from 1 to 31; the result is in local time.
QDateTime local(int day, int hour, int minute) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}
} // namespace

TEST(AmPM, TwelveHourClockWithLeadingZeros) {
    struct Case {
        qint64 hour;
        qint64 minute;
        const char* text;
    };
    // Hour 0 shows as 12 with AM and hour 12 as 12 with PM. From 13 on, 12 is taken off, so 13:07
    // becomes "01:07PM".
    for (const Case c : {Case{0, 0, "12:00AM"}, Case{0, 5, "12:05AM"}, Case{9, 7, "09:07AM"},
                         Case{9, 30, "09:30AM"}, Case{11, 59, "11:59AM"}, Case{12, 0, "12:00PM"},
                         Case{12, 59, "12:59PM"}, Case{13, 7, "01:07PM"}, Case{13, 30, "01:30PM"},
                         Case{23, 59, "11:59PM"}}) {
        EXPECT_EQ(UIUtil::amPM(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
    }
}

TEST(TruncUntilNL, FirstLineFollowedByThreeFullStops) {
    struct Case {
        QString text;
        QString shown;
    };
    // The dots mark a newline, even when nothing follows it: "ends\n" gives "ends...". A carriage
    // return before the newline stays in the text.
    for (const Case& c : {Case{"", ""}, Case{"one line", "one line"}, Case{"\nrest", "..."},
                          Case{"first\nsecond\nthird", "first..."}, Case{"ends\n", "ends..."},
                          Case{"tab\tand\r\nCRLF", "tab\tand\r..."}}) {
        EXPECT_EQ(UIUtil::truncUntilNL(c.text), c.shown) << c.text.toStdString();
    }
}

TEST(CompareDate, ByCalendarDayInBothForms) {
    struct Case {
        QDateTime date1;
        QDateTime date2;
        // The sign is 1 when date1 falls on an earlier day than date2 and -1 when it falls on a
        // later one, the opposite of the usual compare functions.
        int order;
        bool inOrder;
        const char* printed;
    };
    const QList<Case> cases{
        {local(15, 0, 1), local(15, 23, 59), 0, true, "SAME\n"},
        {local(15, 23, 59), local(15, 0, 1), 0, true, "SAME\n"},
        {local(14, 23, 59), local(15, 0, 1), 1, true, "ASCENDING\n"},
        {local(15, 0, 1), local(14, 23, 59), -1, false, "DESCENDING\n"},
        {local(1, 12, 0), local(31, 12, 0), 1, true, "ASCENDING\n"},
        // 23:30 UTC on the 14th is 00:30 on the 15th here.
        {QDateTime(QDate(2024, 3, 14), QTime(23, 30), Qt::UTC), local(15, 10, 0), 0, true,
         "SAME\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date1.toString(Qt::ISODate).toStdString() + " / " +
                     c.date2.toString(Qt::ISODate).toStdString());
        // Each form gets a capture of its own, because compareDate must print nothing while
        // compareDateInOrder prints the order it found.
        testing::internal::CaptureStdout();
        EXPECT_EQ(UIUtil::compareDate(c.date1, c.date2), c.order);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        testing::internal::CaptureStdout();
        EXPECT_EQ(UIUtil::compareDateInOrder(c.date1, c.date2), c.inOrder);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(DatePicker, TimeSetIsTheTimeReadBack) {
    for (const auto& [hour, minute] : {std::pair{0, 0}, {2, 30}, {8, 5}, {12, 0}, {23, 59}}) {
        const QDateTime value = UIUtil::timeForDatePicker(hour, minute);
        EXPECT_EQ(UIUtil::getHourFromDatePicker(value), hour);
        EXPECT_EQ(UIUtil::getMinuteFromDatePicker(value), minute);
    }
}

TEST(DatePicker, TimesOutOfRangeAreClampedWithADiagnostic) {
    struct Case {
        qint64 hour;
        qint64 minute;
        int shownHour;
        int shownMinute;
    };
    // Hour and minute are limited separately: 24:00 becomes 23:00, not 23:59 or the next midnight,
    // and 25:70 becomes 23:59.
    for (const Case c : {Case{25, 70, 23, 59}, Case{-3, -1, 0, 0}, Case{24, 0, 23, 0}}) {
        testing::internal::CaptureStdout();
        const QDateTime value = UIUtil::timeForDatePicker(c.hour, c.minute);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(UIUtil::getHourFromDatePicker(value), c.shownHour);
        EXPECT_EQ(UIUtil::getMinuteFromDatePicker(value), c.shownMinute);
        EXPECT_NE(printed.find("Time out of range"), std::string::npos) << printed;
    }
}

TEST(Dialogs, AnswersComeFromTheButtonThatEndedTheAlert) {
    ScriptedDialogPresenter dialogs;
    // The dialogs below use up these answers in order, one each. An escape ends a dialog without a
    // button and must count as Cancel or No.
    dialogs.press("OK").press("Cancel").escape().press("Yes").press("No").escape().press("OK");

    EXPECT_TRUE(uiUtil().dialogOKCancel("Delete?", "The task goes."));
    EXPECT_FALSE(uiUtil().dialogOKCancel("Delete?", "The task goes."));
    EXPECT_FALSE(uiUtil().dialogOKCancel("Delete?", "The task goes."));
    EXPECT_TRUE(uiUtil().dialogYesNo("Send?", "Three messages."));
    EXPECT_FALSE(uiUtil().dialogYesNo("Send?", "Three messages."));
    EXPECT_FALSE(uiUtil().dialogYesNo("Send?", "Three messages."));
    EXPECT_TRUE(uiUtil().dialogOK("Saved."));
    EXPECT_EQ(dialogs.unanswered(), 0);

    // Has to stop the test on a wrong count, because the checks below read the requests by index
    // up to 6.
    ASSERT_EQ(dialogs.requests.size(), 7);
    EXPECT_EQ(dialogs.requests[0].question, "Delete?");
    EXPECT_EQ(dialogs.requests[0].text, "The task goes.");
    EXPECT_EQ(dialogs.requests[0].buttons, QStringList({"OK", "Cancel"}));
    EXPECT_EQ(dialogs.requests[3].buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(dialogs.requests[6].question, "");
    EXPECT_EQ(dialogs.requests[6].text, "Saved.");
    EXPECT_EQ(dialogs.requests[6].buttons, QStringList({"OK"}));
}

TEST(Dialogs, DismissedMessageIsStillTrue) {
    ScriptedDialogPresenter dialogs;
    // The message offers nothing to refuse, so an escape gives true here, unlike in the dialogs
    // with two buttons.
    dialogs.escape();
    EXPECT_TRUE(uiUtil().dialogOK("Could not save."));
}

TEST(Sound, MissingSoundIsSilent) {
    ASSERT_FALSE(QFile::exists(UIUtil::soundResource)); // no resources in the core
    int made = 0;
    // Counts how often a player is asked for. A count still at 0 at the end shows that the missing
    // resource stopped the sound before the factory was called.
    Services::setSoundPlayerFactory([&made](const QString&, QString*) {
        ++made;
        return std::unique_ptr<SoundPlayer>();
    });

    testing::internal::CaptureStdout();
    uiUtil().prepareSound();
    uiUtil().playSound();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(made, 0);
    EXPECT_EQ(soundPlayer(), nullptr);
    // The lambda refers to the local `made`, so it must be taken out of Services before this test
    // returns.
    Services::setSoundPlayerFactory({});
}
