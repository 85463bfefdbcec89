#include "sms/DelayText.h"

#include <limits>

namespace quenzo::sms::DelayText {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

qint32 parse(QStringView text) {
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // Gathered in 64 bits and held at just past the 32-bit range, so any number of digits fits.
    constexpr qint64 ceiling = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        value = qMin(value * 10 + (text[pos].unicode() - u'0'), ceiling);
    }
    // The 32-bit range reaches one further below zero than above.
    if (negative) {
        return static_cast<qint32>(-value);
    }
    return static_cast<qint32>(qMin<qint64>(value, std::numeric_limits<qint32>::max()));
}

} // namespace quenzo::sms::DelayText
