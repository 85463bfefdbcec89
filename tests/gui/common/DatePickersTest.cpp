// The time pickers of the editors: what is set is read back, silently, clamped when a file held
// a time that does not exist.

#include "common/DatePickers.h"

#include <QDateTimeEdit>
#include <QSignalSpy>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <memory>

using namespace quenzo;

namespace {

TEST(DatePickers, SetTimesReadBackSilently) {
    struct Case {
        qint64 hour, min;
        int shownHour, shownMin;
    };
    // Hour and minute are clamped separately: 99:07 becomes 23:07 with its minute kept, 24:60
    // becomes 23:59, and -1:-5 becomes 0:00.
    const Case cases[] = {
        {0, 0, 0, 0},   {8, 5, 8, 5},     {12, 0, 12, 0}, {17, 30, 17, 30}, {23, 59, 23, 59},
        {2, 30, 2, 30}, {24, 60, 23, 59}, {-1, -5, 0, 0}, {99, 7, 23, 7},
    };
    // QTimeEdit derives from QDateTimeEdit, so both kinds go through the same pointer type and the
    // same checks.
    std::unique_ptr<QDateTimeEdit> pickers[] = {std::make_unique<QDateTimeEdit>(),
                                                std::make_unique<QTimeEdit>()};
    for (auto& picker : pickers) {
        // One spy watches the whole series on this picker. A count of zero at the end means that
        // no set call announced a change, although the shown time did change between cases.
        QSignalSpy changed(picker.get(), &QDateTimeEdit::dateTimeChanged);
        for (const Case& c : cases) {
            DatePickers::setTimeDatePicker(picker.get(), c.hour, c.min);
            EXPECT_EQ(DatePickers::getHourFromDatePicker(picker.get()), c.shownHour)
                << picker->metaObject()->className() << " " << c.hour << ":" << c.min;
            EXPECT_EQ(DatePickers::getMinuteFromDatePicker(picker.get()), c.shownMin)
                << picker->metaObject()->className() << " " << c.hour << ":" << c.min;
        }
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST(DatePickers, ATimeOutOfRangeIsReported) {
    QTimeEdit picker;
    // Each call gets its own capture, so output from the valid time cannot be mistaken for the
    // report on the other one.
    testing::internal::CaptureStdout();
    DatePickers::setTimeDatePicker(&picker, 9, 15);
    const std::string quiet = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    DatePickers::setTimeDatePicker(&picker, 25, 15);
    const std::string reported = testing::internal::GetCapturedStdout();

    EXPECT_EQ(quiet, "");
    // Looks only for the rejected hour, so the wording of the report is free to change.
    EXPECT_NE(reported.find("25"), std::string::npos) << reported;
}

} // namespace
