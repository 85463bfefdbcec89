#pragma once

#include "model/task.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace quenzo::sms {

// Whom a schedule goes to: the clients variant matches a task's `client`, the team members
// variant its `teamMember`.
enum class ScheduleKind { Clients, TeamMembers };

// The texts of a schedule and the tests that pick its tasks. Pure functions of their arguments,
// safe from any thread; dates are written in the locale's short date style, by the calendar day
// of the user's time zone.
class ScheduleComposer {
public:
    // The task's name of the recipient's side: `client` or `teamMember`.
    static const QString& party(ScheduleKind kind, const task& t);
    // The other side, named at the end of a task line.
    static const QString& otherParty(ScheduleKind kind, const task& t);

    // Title, "\n", the label, the first matching task's party as stored, "\n", the window's
    // dates as "start-end", then "\n\r".
    static QString header(ScheduleKind kind, const QString& title, const task& firstMatch,
                          const QDateTime& startDate, const QDateTime& endDate,
                          const QLocale& locale);
    // "3/2/21 09:00AM-3/2/21 11:30AM Clean windows-Ann".
    static QString taskLine(ScheduleKind kind, const task& t, const QLocale& locale);

    // The short date text of the moment's local calendar day, without a time.
    static QString shortDate(const QDateTime& moment, const QLocale& locale);

    // True when the recipient has a name and it equals the task's party after the Unicode
    // default lower-casing, canonically equivalent forms counting as equal; blanks count.
    static bool namesRecipient(ScheduleKind kind, const std::optional<QString>& name,
                               const task& t);
    // True when the task starts on a calendar day from the start day to the end day, both
    // included; its due date plays no part.
    static bool inDateWindow(const QDateTime& startDate, const QDateTime& endDate, const task& t);

    // A copy ordered by `date` ascending; tasks of the same moment keep their order.
    static QList<task> sortedByDate(QList<task> tasks);
};

} // namespace quenzo::sms
