#pragma once

#include <QtGlobal>

class QDateTimeEdit;

namespace quenzo {

// The time of day of the editors' time pickers.
namespace DatePickers {

// Shows hour:min in the picker without emitting its change signals. A time outside 0-23 /
// 0-59 (from a damaged file) is shown clamped, with a diagnostic.
void setTimeDatePicker(QDateTimeEdit* picker, qint64 hour, qint64 min);
int getHourFromDatePicker(const QDateTimeEdit* picker);
int getMinuteFromDatePicker(const QDateTimeEdit* picker);

} // namespace DatePickers

} // namespace quenzo
