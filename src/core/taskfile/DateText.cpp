/*
 * Converts between a date and its text by plain character arithmetic. Parsing moves one position
 * through the text, each helper advancing it past what it took, and gives up at the first part
 * that does not fit.
 */
#include "taskfile/DateText.h"

namespace quenzo::DateText {

QDate localDay(const QDateTime& dateTime) {
    if (dateTime.timeSpec() == Qt::LocalTime) {
        return dateTime.date();
    }
    return dateTime.toLocalTime().date();
}

namespace {

// Needs 0 to 99: 7 gives "07", while 100 would put ':' in the first place.
void twoDigits(int value, char16_t* out) {
    out[0] = static_cast<char16_t>(u'0' + value / 10);
    out[1] = static_cast<char16_t>(u'0' + value % 10);
}

// Reads `minDigits` to `maxDigits` decimal digits from `text` at `pos`.
std::optional<int> digits(QStringView text, qsizetype& pos, int minDigits, int maxDigits) {
    int value = 0;
    int count = 0;
    // Stops after maxDigits: in "123/4/26" the month is 12, and the slash check then meets the 3
    // and fails.
    while (pos < text.size() && count < maxDigits) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + (c - u'0');
        ++count;
        ++pos;
    }
    if (count < minDigits) {
        return std::nullopt;
    }
    return value;
}

bool slash(QStringView text, qsizetype& pos) {
    if (pos < text.size() && text[pos] == u'/') {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

void format(QDate day, char16_t* out) {
    twoDigits(day.month(), out);
    out[2] = u'/';
    twoDigits(day.day(), out + 3);
    out[5] = u'/';
    // The second remainder keeps a negative year from giving negative digits: -5 becomes 95, 2026
    // becomes 26.
    twoDigits(((day.year() % 100) + 100) % 100, out + 6);
}

QString format(QDate day) {
    char16_t text[length];
    format(day, text);
    return QString(reinterpret_cast<const QChar*>(text), length);
}

std::optional<QDate> parse(QStringView text) {
    qsizetype pos = 0;
    const std::optional<int> month = digits(text, pos, 1, 2);
    if (!month || !slash(text, pos)) {
        return std::nullopt;
    }
    const std::optional<int> day = digits(text, pos, 1, 2);
    if (!day || !slash(text, pos)) {
        return std::nullopt;
    }
    const std::optional<int> year = digits(text, pos, 2, 2);
    // Refuses text left after the year: "12/07/2026" would otherwise be read as 2020.
    if (!year || pos != text.size()) {
        return std::nullopt;
    }
    const QDate date(2000 + *year, *month, *day);
    // The digit counts let 13/01/26 and 02/30/26 through; the calendar refuses them here.
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

} // namespace quenzo::DateText
