/*
 * Pins down the text and selection rules of ScheduleComposer: the header and task lines of a
 * schedule, the day a moment falls on, whom a task belongs to, which tasks lie in a date window,
 * and their order. The tests vary a base task or run through a table of cases and compare exact
 * results. Dates are read in a local zone an hour ahead of UTC in early March, and the cases given
 * in UTC depend on that.
 */
#include "sms/ScheduleComposer.h"
#include "QtPrinters.h"
#include "SmsTestSupport.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quenzo;
using namespace quenzo::sms;
using quenzo::test::at;
using quenzo::test::keysOf;

namespace {

// Fixed here so that the month-first dates with two-digit years don't depend on the machine's own
// locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// The task of the example: Jones's "Clean windows" with Ann on the second of March, 9:00 to
// 11:30, its date carrying midday.
task cleanWindows() {
    return task{.date = at(2021, 3, 2),
                .name = "Clean windows",
                .client = "Jones",
                .teamMember = "Ann",
                .due = at(2021, 3, 2),
                .startHour = 9,
                .startMin = 0,
                .endHour = 11,
                .endMin = 30};
}

} // namespace

TEST(ScheduleComposer, ComposesTheMessagesPieceByPiece) {
    const task t = cleanWindows();
    // The header is title, recipient and date range on lines of their own, closed by "\n\r" in
    // that order. The name comes from the task, not from a recipient argument.
    EXPECT_EQ(ScheduleComposer::header(ScheduleKind::Clients, "Weekly plan", t, at(2021, 3, 1),
                                       at(2021, 3, 7), english),
              "Weekly plan\nClient Schedule: Jones\n3/1/21-3/7/21\n\r");
    EXPECT_EQ(ScheduleComposer::taskLine(ScheduleKind::Clients, t, english),
              "3/2/21 09:00AM-3/2/21 11:30AM Clean windows-Ann");

    // The team members' variant names the team member in the header and the client at the end.
    EXPECT_EQ(ScheduleComposer::header(ScheduleKind::TeamMembers, "", t, at(2021, 3, 1),
                                       at(2021, 3, 7), english),
              "\nTeam Member Schedule: Ann\n3/1/21-3/7/21\n\r");
    // The start takes its day from the task's date and the end from its due date. Hour 0 at minute
    // 5 gives 12:05AM and hour 13 at minute 7 gives 01:07PM, both padded to two digits.
    task late = t;
    late.due = at(2021, 12, 24);
    late.startHour = 0;
    late.startMin = 5;
    late.endHour = 13;
    late.endMin = 7;
    EXPECT_EQ(ScheduleComposer::taskLine(ScheduleKind::TeamMembers, late, english),
              "3/2/21 12:05AM-12/24/21 01:07PM Clean windows-Jones");
}

TEST(ScheduleComposer, DatesAreTheLocalCalendarDay) {
    // 23:30 UTC on the seventh is already the eighth in the user's time zone (Berlin).
    const QDateTime utc(QDate(2021, 3, 7), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(ScheduleComposer::shortDate(utc, english), "3/8/21");
    EXPECT_EQ(ScheduleComposer::shortDate(at(2021, 11, 30), english), "11/30/21");
}

// Lower case and one canonical form decide, so a composed and a decomposed ë are equal but ë and e
// are not. Spaces count. An absent name matches nothing, not even an empty client, while a present
// empty name matches an empty one.
TEST(ScheduleComposer, MatchesNamesByFoldedCaseAndCanonicalForm) {
    struct Case {
        std::optional<QString> name;
        QString client;
        QString teamMember;
        ScheduleKind kind;
        bool matches;
    };
    const QString zoeComposed = QString::fromUtf8("Zo\u00eb");
    const QString zoeDecomposed = QString::fromUtf8("Zoe\u0308");
    const QString zoeUpperDecomposed = QString::fromUtf8("ZOE\u0308");
    // In the last case the first sigma follows a letter and is final, because the apostrophe after
    // it is skipped when looking for a next letter; the sigma standing alone has no letter before
    // it and takes the ordinary form.
    for (const Case& c : {
             Case{"jones", "JONES", "Ann", ScheduleKind::Clients, true},
             Case{"Jones", "Jones ", "Ann", ScheduleKind::Clients, false},
             Case{" Jones", "Jones", "Ann", ScheduleKind::Clients, false},
             Case{zoeComposed, zoeDecomposed, "Ann", ScheduleKind::Clients, true},
             Case{zoeComposed.toLower(), zoeUpperDecomposed, "Ann", ScheduleKind::Clients, true},
             Case{QString::fromUtf8("\u00c5SA"), QString::fromUtf8("\u00e5sa"), "Ann",
                  ScheduleKind::Clients, true},
             Case{"Zoe", zoeComposed, "Ann", ScheduleKind::Clients, false},
             Case{std::nullopt, "", "", ScheduleKind::Clients, false},
             Case{std::nullopt, "UnAssigned", "UnAssigned", ScheduleKind::TeamMembers, false},
             Case{"", "", "Ann", ScheduleKind::Clients, true},
             Case{"ann", "Jones", "ANN", ScheduleKind::TeamMembers, true},
             Case{"Jones", "Jones", "Ann", ScheduleKind::TeamMembers, false},
             // A capital sigma at the end of a word lower-cases to the final form.
             Case{QString::fromUtf8("\u039a\u03a9\u03a3\u03a4\u0391\u03a3"),
                  QString::fromUtf8("\u039a\u03c9\u03c3\u03c4\u03b1\u03c2"), "Ann",
                  ScheduleKind::Clients, true},
             Case{QString::fromUtf8("\u039a\u03a9\u03a3\u03a4\u0391\u03a3"),
                  QString::fromUtf8("\u039a\u03c9\u03c3\u03c4\u03b1\u03c3"), "Ann",
                  ScheduleKind::Clients, false},
             Case{QString::fromUtf8("\u0391\u03a3' \u03a3"),
                  QString::fromUtf8("\u03b1\u03c2' \u03c3"), "Ann", ScheduleKind::Clients, true},
         }) {
        task t = cleanWindows();
        t.client = c.client;
        t.teamMember = c.teamMember;
        EXPECT_EQ(ScheduleComposer::namesRecipient(c.kind, c.name, t), c.matches)
            << (c.name ? c.name->toStdString() : "<absent>") << " / " << c.client.toStdString()
            << " / " << c.teamMember.toStdString();
    }
}

// Whole local days are compared, not moments: the bounds carry midday, yet midnight on the first
// is inside and so is 23:59 on the seventh. 23:30 UTC on the seventh is 00:30 local on the eighth,
// hence outside.
TEST(ScheduleComposer, DateWindowHoldsBothEndDaysWhole) {
    struct Case {
        QDateTime start;
        QDateTime end;
        QDateTime taskDate;
        bool inside;
    };
    const QDateTime first = at(2021, 3, 1);
    const QDateTime seventh = at(2021, 3, 7);
    for (const Case& c : {
             Case{first, seventh, at(2021, 3, 7, 23, 59), true},
             Case{first, seventh, at(2021, 3, 8, 0, 0), false},
             Case{first, seventh, at(2021, 3, 1, 0, 0), true},
             Case{first, seventh, at(2021, 2, 28, 23, 59), false},
             Case{first, seventh, QDateTime(QDate(2021, 3, 7), QTime(23, 30), QTimeZone::utc()),
                  false},
             Case{first, first, at(2021, 3, 1, 8, 0), true},
             // The start on a later day than the end: nothing is inside.
             Case{seventh, first, at(2021, 3, 4), false},
             Case{seventh, first, at(2021, 3, 1), false},
             Case{seventh, first, at(2021, 3, 7), false},
         }) {
        task t = cleanWindows();
        // The due date set next, 4 March, lies within the window from the first to the seventh, so
        // a check that looked at it would let in the tasks dated outside.
        t.date = c.taskDate;
        // The due date plays no part.
        t.due = at(2021, 3, 4);
        EXPECT_EQ(ScheduleComposer::inDateWindow(c.start, c.end, t), c.inside)
            << c.start.toString(Qt::ISODate).toStdString() << " "
            << c.end.toString(Qt::ISODate).toStdString() << " "
            << c.taskDate.toString(Qt::ISODateWithMs).toStdString();
    }
}

// Task c at 8:00 comes before the 9:00 tasks of its day, so the time counts; b, d and e share one
// moment and keep the order they had in the list, which needs a stable sort.
TEST(ScheduleComposer, SortsByFullMomentKeepingTies) {
    QList<task> tasks;
    tasks << task{.key = "b", .date = at(2021, 3, 2, 9, 0)}
          << task{.key = "c", .date = at(2021, 3, 2, 8, 0)}
          << task{.key = "a", .date = at(2021, 3, 1, 18, 0)}
          << task{.key = "d", .date = at(2021, 3, 2, 9, 0)}
          << task{.key = "e", .date = at(2021, 3, 2, 9, 0)};
    EXPECT_EQ(keysOf(ScheduleComposer::sortedByDate(tasks)),
              QStringList({"a", "c", "b", "d", "e"}));
}
