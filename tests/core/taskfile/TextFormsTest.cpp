#include "TaskFileTestSupport.h"
#include "taskfile/DateText.h"
#include "taskfile/IntegerText.h"
#include "taskfile/NumberText.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace quenzo;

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
        {-1e-05, "-1e-05"},
        {255.0, "255.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::format(c.value), QLatin1StringView(c.text)) << c.text;
        EXPECT_EQ(NumberText::parse(NumberText::format(c.value)), c.value) << c.text;
    }
}

TEST(NumberText, EveryComponentReadsBackExactly) {
    QRandomGenerator random(20260712);
    for (int i = 0; i < 20000; ++i) {
        const double value = i % 2 ? random.generateDouble() : random.generateDouble() * 1e-4;
        const QString text = NumberText::format(value);
        ASSERT_EQ(NumberText::parse(text), value) << text.toStdString();
        ASSERT_TRUE(text.contains(u'.') || text.contains(u'e')) << text.toStdString();
    }
}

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
    char text[IntegerText::maxLength];
    EXPECT_EQ(QLatin1StringView(text, IntegerText::format(min, text)), "-9223372036854775808");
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
        EXPECT_EQ(DateText::format(DateText::localDay(c.when)), QLatin1StringView(c.text));
    }
}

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
