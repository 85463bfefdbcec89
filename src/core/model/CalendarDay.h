#pragma once

#include <QDate>
#include <QDateTime>

namespace quenzo {

// The calendar day of a point in time in the user's time zone. A local time already carries
// its day; only other time specs need a conversion.
inline QDate localDay(const QDateTime& moment) {
    return moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toLocalTime().date();
}

} // namespace quenzo
