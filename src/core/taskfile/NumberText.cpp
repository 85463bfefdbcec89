/*
 * Converts doubles to text and back with the standard character conversions, which ignore the
 * locale, so the decimal mark is a point on every system.
 */
#include "taskfile/NumberText.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>

namespace quenzo::NumberText {

int format(double value, char* out) {
    char* const end = out + maxLength;
    // Zero is kept out of the exponent form, so it ends up as "0.0".
    const bool tiny = value != 0.0 && std::fabs(value) < 0.0001;
    const std::to_chars_result r = std::to_chars(
        out, end, value, tiny ? std::chars_format::scientific : std::chars_format::fixed);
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

std::optional<double> parse(QStringView text) {
    // std::from_chars takes a minus but no plus, so the plus is dropped first; a second sign is
    // refused, or "+-1" would read as -1.
    if (text.startsWith(u'+')) {
        text = text.mid(1);
        if (text.startsWith(u'-') || text.startsWith(u'+')) {
            return std::nullopt;
        }
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QVarLengthArray<char, 64> chars(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Narrowing to char would otherwise turn U+0131 into the digit 1.
        if (c > 0x7f) {
            return std::nullopt;
        }
        chars[i] = static_cast<char>(c);
    }
    double value = 0.0;
    const char* const end = chars.data() + chars.size();
    const std::from_chars_result r =
        std::from_chars(chars.data(), end, value, std::chars_format::general);
    // Refuses trailing text as in "1.5x", and also "inf" and "nan", which from_chars accepts.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace quenzo::NumberText
