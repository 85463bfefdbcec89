/*
 * Pins down how DelayText::parse turns text into a qint32, using a table of inputs and results.
 * Leading spaces and tabs are skipped, one sign may follow, and ASCII digits are read up to the
 * first other character; text with no number there gives 0.
 */
#include "sms/DelayText.h"

#include <QString>
#include <gtest/gtest.h>
#include <limits>

using namespace quenzo::sms;

TEST(DelayText, ReadsTheWholeNumberAtTheStart) {
    // Numbers outside the range stop at its nearer end instead of wrapping: 2147483648 gives
    // 2147483647.
    constexpr qint32 highest = std::numeric_limits<qint32>::max();
    constexpr qint32 lowest = std::numeric_limits<qint32>::min();
    const struct {
        const char16_t* text;
        qint32 value;
    } cases[] = {
        {u"250", 250},
        {u"  42", 42},
        {u"\t 42", 42},
        {u"15abc", 15},
        {u"3.9", 3},
        {u"-20", -20},
        {u"+7", 7},
        {u"0", 0},
        {u"007", 7},
        {u"abc", 0},
        {u"", 0},
        {u"   ", 0},
        {u"-", 0},
        {u"+", 0},
        {u"- 5", 0},
        {u"+-5", 0},
        {u"5 6", 5},
        {u"\n5", 0},
        // Full-width and other non-ASCII digits are no digits here.
        {u"\uff15", 0},
        {u"1\u0662", 1},
        {u"\u00a05", 0},
        {u"2147483647", highest},
        {u"2147483648", highest},
        {u"-2147483648", lowest},
        {u"-2147483649", lowest},
        {u"-99999999999", lowest},
        {u"99999999999999999999999999999999", highest},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(DelayText::parse(text), c.value) << text.toStdString();
    }
}
