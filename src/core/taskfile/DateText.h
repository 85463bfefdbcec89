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

// The parts of a date text, before they are checked to name a real day.
struct Parts {
    int year = 0;  // 2000 to 2099
    int month = 0; // 0 to 99
    int day = 0;   // 0 to 99
};

// A month and a day of one or two digits, "/" between them and before a two-digit year, which
// reads as 2000-2099. Empty when the text has any other form; the parts may still name no day.
std::optional<Parts> parseParts(QStringView text);

// As parseParts, and empty too when the parts name no real day.
std::optional<QDate> parse(QStringView text);

} // namespace DateText

} // namespace quenzo
