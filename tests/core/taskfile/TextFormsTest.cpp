/*
 * Checks the text forms of floating-point numbers, integers and dates, both writing and reading.
 * Tables pin down chosen values and the inputs that parse must refuse with an empty optional. For
 * floating-point numbers a random run also compares format with std::to_chars and then reads the
 * text back, so the writer is held to an independent reference.
 */
#include "TaskFileTestSupport.h"
#include "taskfile/DateText.h"
#include "taskfile/IntegerText.h"
#include "taskfile/NumberText.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quenzo;

// Large and tiny magnitudes use an exponent, the others plain decimals with at least one digit
// after the point. The switch at the small end lies at 0.0001: that value stays plain, while the
// double just below it is written as 9.999999999999999e-05.
TEST(NumberText, WritesTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {0.5, "0.5"},
        {0.19999999999999996, "0.19999999999999996"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00009999999999999999, "9.999999999999999e-05"},
        {1e-05, "1e-05"},
        {1.2e-05, "1.2e-05"},
        {-0.5, "-0.5"},
        {-0.0, "-0.0"},
        {-1e-05, "-1e-05"},
        {255.0, "255.0"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::format(c.value), QLatin1StringView(c.text)) << c.text;
        // This comparison treats -0.0 and 0.0 as equal, so only the text check above proves that
        // the sign of zero is kept.
        EXPECT_EQ(NumberText::parse(NumberText::format(c.value)), c.value) << c.text;
    }
}

// The shortest text as the standard library finds it, in the file's two forms.
QString referenceText(double value) {
    // 64 characters suffice for the random values below, which stay under a million in size. The
    // fixed form of 1e300 would not fit, so large magnitudes are left to the table.
    char text[64];
    // Zero is excluded because it is also below 0.0001 but must be written as 0.0, not with an
    // exponent.
    const bool tiny = value != 0.0 && std::fabs(value) < 0.0001;
    const auto r = std::to_chars(text, text + sizeof text, value,
                                 tiny ? std::chars_format::scientific : std::chars_format::fixed);
    QString result = QString::fromLatin1(text, r.ptr - text);
    // to_chars writes 1.0 as "1", so the missing ".0" is added. The scientific form stays as it
    // is, as in 1e-05.
    if (!tiny && !result.contains(u'.')) {
        result += QStringLiteral(".0");
    }
    return result;
}

TEST(NumberText, EveryComponentReadsBackFromItsShortestText) {
    QRandomGenerator random(20260712);
    for (int i = 0; i < 30000; ++i) {
        double value = 0.0;
        switch (i % 4) {
        case 0:
            value = random.generateDouble();
            break;
        case 1:
            // Scaling by 1e-4 puts these values below the threshold, so they exercise the
            // scientific form.
            value = random.generateDouble() * 1e-4;
            break;
        // Short decimals, the usual colour components: m / 10^k.
        case 2:
            // The numerator is at most 999999 and the exponent at most 8: 250000 with exponent 3
            // gives 250.0, and 5 with exponent 8 gives 5e-08.
            value = random.bounded(1000000) / std::pow(10.0, random.bounded(9));
            break;
        case 3:
            // Negative values down to about -101; 12345 and 0.5 give -12.845.
            value = -random.bounded(100000) / 1000.0 - random.generateDouble();
            break;
        }
        const QString text = NumberText::format(value);
        ASSERT_EQ(text, referenceText(value)) << value;
        ASSERT_EQ(NumberText::parse(text), value) << text.toStdString();
    }
}

// Reading is more lenient than writing: a bare point, leading zeros, a plus sign and a capital E
// are accepted. Surrounding blanks, a decimal comma, hex floats, full-width digits, nan and
// infinity are refused, and so is 1e400, which exceeds the range of a double.
TEST(NumberText, ReadsAnyDecimalFloatingPointText) {
    const struct {
        const char16_t* text;
        std::optional<double> value;
    } cases[] = {
        {u"1", 1.0},
        {u"1.", 1.0},
        {u".5", 0.5},
        {u"+0.5", 0.5},
        {u"-0.25", -0.25},
        {u"1E-5", 1e-05},
        {u"2.5e+2", 250.0},
        {u"0001.5", 1.5},
        {u"", std::nullopt},
        {u"abc", std::nullopt},
        {u"0.5x", std::nullopt},
        {u" 0.5", std::nullopt},
        {u"0.5 ", std::nullopt},
        {u"1,5", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"1..5", std::nullopt},
        {u"nan", std::nullopt},
        {u"inf", std::nullopt},
        {u"-infinity", std::nullopt},
        {u"1e400", std::nullopt},
        {u"+-1", std::nullopt},
        {u"--1", std::nullopt},
        {u"0x1p-2", std::nullopt},
        {u"\uFF11.0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::parse(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(IntegerText, ReadsDecimalIntegersOnly) {
    // One step beyond either limit must be refused rather than wrapped. The minimum has no
    // positive counterpart in qint64, so a parser that reads the digits first and negates
    // afterwards would overflow on it.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        const char16_t* text;
        std::optional<qint64> value;
    } cases[] = {
        {u"0", 0},
        {u"17", 17},
        {u"-1", -1},
        {u"+5", 5},
        {u"007", 7},
        {u"9223372036854775807", max},
        {u"-9223372036854775808", min},
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775809", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"1.0", std::nullopt},
        {u" 1", std::nullopt},
        {u"1 ", std::nullopt},
        {u"x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerText::parse(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    }
    for (const qint64 value :
         {qint64(0), qint64(7), qint64(10), qint64(99), qint64(100), qint64(-5), max, min}) {
        // format writes into the caller's buffer, and its result tells the view where the text
        // ends, so no terminator is needed. The longest text is that of the minimum, 20 characters
        // with its sign.
        char text[IntegerText::maxLength];
        const QLatin1StringView written(text, IntegerText::format(value, text));
        EXPECT_EQ(written, QByteArray::number(value));
        EXPECT_EQ(IntegerText::parse(QString(written)), value);
    }
}

TEST(DateText, WritesTheLocalDayAsMonthDayYear) {
    const struct {
        QDateTime when;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 7), QTime(15, 0)), "12/07/26"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "01/01/00"},
        {QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)), "12/31/99"},
        // 23:30 UTC is already the next day in Berlin.
        {QDateTime(QDate(2026, 12, 7), QTime(23, 30), QTimeZone::utc()), "12/08/26"},
    };
    for (const auto& c : cases) {
        // The moment is first turned into a local day, and only then written. The UTC case
        // therefore depends on the local time zone of the test run, which must be at least half an
        // hour ahead of UTC.
        EXPECT_EQ(DateText::format(DateText::localDay(c.when)), QLatin1StringView(c.text));
    }
}

// The year takes exactly two digits and means 2000 to 2099, so 99 is 2099. The day must exist in
// the calendar: 02/29/24 is read, but 02/29/26 is not, since 2026 is no leap year. The month comes
// first, so 31/12/26 is refused.
TEST(DateText, ReadsOneOrTwoDigitMonthsAndDaysInThisCentury) {
    const struct {
        const char16_t* text;
        std::optional<QDate> day;
    } cases[] = {
        {u"12/07/26", QDate(2026, 12, 7)},
        {u"12/7/26", QDate(2026, 12, 7)},
        {u"1/2/00", QDate(2000, 1, 2)},
        {u"02/29/24", QDate(2024, 2, 29)},
        {u"12/31/99", QDate(2099, 12, 31)},
        {u"02/29/26", std::nullopt},
        {u"13/01/26", std::nullopt},
        {u"31/12/26", std::nullopt},
        {u"00/10/26", std::nullopt},
        {u"12/00/26", std::nullopt},
        {u"12/07/2026", std::nullopt},
        {u"12/07/6", std::nullopt},
        {u"123/07/26", std::nullopt},
        {u"12-07-26", std::nullopt},
        {u" 12/07/26", std::nullopt},
        {u"12/07/26 ", std::nullopt},
        {u"12/07/", std::nullopt},
        {u"", std::nullopt},
        {u"\uFF11\uFF12/07/26", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateText::parse(QStringView(c.text)), c.day)
            << QString::fromUtf16(c.text).toStdString();
    }
}
