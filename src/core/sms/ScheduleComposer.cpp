#include "sms/ScheduleComposer.h"

#include "model/CalendarDay.h"
#include "model/UIUtil.h"

#include <algorithm>

namespace quenzo::sms {

namespace {

QString folded(const QString& text) {
    return text.toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

const QString& ScheduleComposer::party(ScheduleKind kind, const task& t) {
    return kind == ScheduleKind::Clients ? t.client : t.teamMember;
}

const QString& ScheduleComposer::otherParty(ScheduleKind kind, const task& t) {
    return kind == ScheduleKind::Clients ? t.teamMember : t.client;
}

QString ScheduleComposer::header(ScheduleKind kind, const QString& title, const task& firstMatch,
                                 const QDateTime& startDate, const QDateTime& endDate,
                                 const QLocale& locale) {
    const QString label = kind == ScheduleKind::Clients ? QStringLiteral("Client Schedule: ")
                                                        : QStringLiteral("Team Member Schedule: ");
    return title + u'\n' + label + party(kind, firstMatch) + u'\n' + shortDate(startDate, locale) +
           u'-' + shortDate(endDate, locale) + QStringLiteral("\n\r");
}

QString ScheduleComposer::taskLine(ScheduleKind kind, const task& t, const QLocale& locale) {
    return shortDate(t.date, locale) + u' ' + UIUtil::amPM(t.startHour, t.startMin) + u'-' +
           shortDate(t.due, locale) + u' ' + UIUtil::amPM(t.endHour, t.endMin) + u' ' + t.name +
           u'-' + otherParty(kind, t);
}

QString ScheduleComposer::shortDate(const QDateTime& moment, const QLocale& locale) {
    return locale.toString(localDay(moment), QLocale::ShortFormat);
}

bool ScheduleComposer::namesRecipient(ScheduleKind kind, const std::optional<QString>& name,
                                      const task& t) {
    return name && folded(party(kind, t)) == folded(*name);
}

bool ScheduleComposer::inDateWindow(const QDateTime& startDate, const QDateTime& endDate,
                                    const task& t) {
    return UIUtil::compareDateInOrder(startDate, t.date) &&
           UIUtil::compareDateInOrder(t.date, endDate);
}

QList<task> ScheduleComposer::sortedByDate(QList<task> tasks) {
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const task& a, const task& b) { return a.date < b.date; });
    return tasks;
}

} // namespace quenzo::sms
