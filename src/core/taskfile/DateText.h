#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace quenzo {

// The text form of a task's date: "MM/dd/yy" of the day in the local time zone, without the
// time of day (7 December 2026 is 12/07/26). Parsed by hand: QDate::fromString takes "yy" as
// 19yy and refuses a one-digit month or day.
namespace DateText {

inline constexpr int length = 8;

// The local calendar day of a point in time.
QDate localDay(const QDateTime& dateTime);

// Writes the eight characters of `day` to `out`. Years outside 2000-2099 keep their last two
// digits.
void format(QDate day, char16_t* out);
QString format(QDate day);

// A month and a day of one or two digits and a two-digit year, read as 2000-2099; empty when
// the text is anything else or names no real day.
std::optional<QDate> parse(QStringView text);

} // namespace DateText

} // namespace quenzo
