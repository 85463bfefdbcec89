#include "taskfile/NumberText.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>

namespace quenzo::NumberText {

namespace {

constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Colour components are mostly short decimals (1.0, 0.5, 0.25). The fewest decimals `k` for
// which a whole number m gives m / 10^k == value make the shortest text that reads back: one
// division of two exact doubles rounds correctly, as reading the text does. Zero when there is
// no such text with up to six decimals; other values go the long way.
int formatShortDecimal(double value, char* out) {
    const bool negative = std::signbit(value);
    const double magnitude = negative ? -value : value;
    if (!(magnitude >= 0.0001 && magnitude < 1e9)) {
        return 0;
    }
    for (int decimals = 0; decimals <= 6; ++decimals) {
        const double scaled = std::nearbyint(magnitude * powersOfTen[decimals]);
        if (scaled / powersOfTen[decimals] != magnitude) {
            continue;
        }
        char digits[24];
        const std::to_chars_result r =
            std::to_chars(digits, digits + sizeof digits, static_cast<qint64>(scaled));
        int count = static_cast<int>(r.ptr - digits);
        char* p = out;
        if (negative) {
            *p++ = '-';
        }
        // Whole part, then the point and exactly `decimals` digits (at least one).
        const int whole = count - decimals;
        if (whole <= 0) {
            *p++ = '0';
        } else {
            p = std::copy(digits, digits + whole, p);
        }
        *p++ = '.';
        if (decimals == 0) {
            *p++ = '0';
        } else {
            for (int i = whole; i < 0; ++i) {
                *p++ = '0';
            }
            p = std::copy(digits + std::max(whole, 0), digits + count, p);
        }
        return static_cast<int>(p - out);
    }
    return 0;
}

} // namespace

int format(double value, char* out) {
    if (const int length = formatShortDecimal(value, out)) {
        return length;
    }
    char* const end = out + maxLength;
    const bool tiny = value != 0.0 && std::fabs(value) < 0.0001;
    std::to_chars_result r = std::to_chars(
        out, end, value, tiny ? std::chars_format::scientific : std::chars_format::fixed);
    if (r.ec != std::errc()) {
        // Too many digits for the whole form (no colour part comes near): the exponent form.
        r = std::to_chars(out, end, value, std::chars_format::scientific);
        return static_cast<int>(r.ptr - out);
    }
    int length = static_cast<int>(r.ptr - out);
    if (!tiny && std::isfinite(value) &&
        std::char_traits<char>::find(out, length, '.') == nullptr) {
        out[length++] = '.';
        out[length++] = '0';
    }
    return length;
}

QString format(double value) {
    char buffer[maxLength + 2];
    return QString::fromLatin1(buffer, format(value, buffer));
}

namespace {

// Plain decimals of at most fifteen digits (1.0, 0.5, 0.25) are exact as a whole number divided
// by a power of ten: both are exact doubles, and one division rounds correctly.
std::optional<double> parseShortDecimal(QStringView text) {
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    i += negative ? 1 : 0;
    qint64 digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++count > 15) {
                return std::nullopt;
            }
            digits = digits * 10 + (c - u'0');
            decimals += point ? 1 : 0;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    const double value = static_cast<double>(digits) / powersOfTen[decimals];
    return negative ? -value : value;
}

} // namespace

std::optional<double> parse(QStringView text) {
    if (text.startsWith(u'+')) {
        text = text.mid(1);
        if (text.startsWith(u'-') || text.startsWith(u'+')) {
            return std::nullopt;
        }
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (const std::optional<double> value = parseShortDecimal(text)) {
        return value;
    }
    QVarLengthArray<char, 64> chars(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f) {
            return std::nullopt;
        }
        chars[i] = static_cast<char>(c);
    }
    double value = 0.0;
    const char* const end = chars.data() + chars.size();
    const std::from_chars_result r =
        std::from_chars(chars.data(), end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace quenzo::NumberText
