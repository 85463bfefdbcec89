#include "common/DatePickers.h"

#include "model/UIUtil.h"

#include <QDateTimeEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace quenzo::DatePickers {

void setTimeDatePicker(QDateTimeEdit* picker, qint64 hour, qint64 min) {
    QDateTime value = UIUtil::timeForDatePicker(hour, min);
    const QTime wanted(static_cast<int>(std::clamp<qint64>(hour, 0, 23)),
                       static_cast<int>(std::clamp<qint64>(min, 0, 59)));
    if (value.time() != wanted) {
        // Today the clocks skip that time (the start of summer time); the next day has it.
        value = QDateTime(value.date().addDays(1), wanted);
    }
    const QSignalBlocker blocker(picker);
    picker->setDateTime(value);
}

int getHourFromDatePicker(const QDateTimeEdit* picker) {
    return UIUtil::getHourFromDatePicker(picker->dateTime());
}

int getMinuteFromDatePicker(const QDateTimeEdit* picker) {
    return UIUtil::getMinuteFromDatePicker(picker->dateTime());
}

} // namespace quenzo::DatePickers
