/*
 * Converts 64-bit integers to decimal text and back, refusing a value that does not fit instead of
 * letting it wrap.
 */
#include "taskfile/IntegerText.h"

#include <charconv>
#include <limits>

namespace quenzo::IntegerText {

int format(qint64 value, char* out) {
    const std::to_chars_result r = std::to_chars(out, out + maxLength, value);
    return static_cast<int>(r.ptr - out);
}

std::optional<qint64> parse(QStringView text) {
    qsizetype pos = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        pos = 1;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    // Gathered as a negative number, whose range reaches one further than the positive one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // Tested before multiplying, so nothing overflows: at -922337203685477580 a digit 8 passes
        // and gives exactly the lowest value, while a digit 9 is refused.
        if (value < (lowest + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus has no positive 64-bit form, and negating the lowest
        // value would overflow.
        if (value == lowest) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

} // namespace quenzo::IntegerText
