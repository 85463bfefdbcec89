/*
 * Composes the header and task lines of a schedule message and decides which tasks belong in it.
 * The recipient kind selects which of a task's two names is the recipient and which one closes the
 * line. Names are matched in two stages: lower-casing, where a capital sigma needs a look at its
 * neighbours, then composition to one normal form. Strings are walked as UTF-16, so the helpers
 * join surrogate pairs into code points before asking for a category. Nothing here keeps state
 * between calls.
 */
#include "sms/ScheduleComposer.h"

#include "model/CalendarDay.h"
#include "model/UIUtil.h"

#include <algorithm>

namespace quenzo::sms {

namespace {

constexpr char16_t capitalSigma = u'\u03A3';

// The code point that ends just before `end`, or starts at `at`.
char32_t codePointBefore(const QString& text, qsizetype end) {
    // Needs `end` to be at least 1. A surrogate without its partner is returned as its own code
    // unit, so a malformed string still moves the scan on by one.
    const QChar low = text.at(end - 1);
    if (low.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate()) {
        return QChar::surrogateToUcs4(text.at(end - 2), low);
    }
    return low.unicode();
}

char32_t codePointAt(const QString& text, qsizetype at) {
    const QChar high = text.at(at);
    if (high.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        return QChar::surrogateToUcs4(high, text.at(at + 1));
    }
    return high.unicode();
}

// UTF-16 units taken by `c`, the step that keeps a scan on code point boundaries: 2 for U+1F600, 1
// for U+03A3.
qsizetype width(char32_t c) {
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

bool isCased(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase ||
           category == QChar::Letter_Titlecase;
}

// Marks, format characters, modifiers and the apostrophes and points inside words.
bool isCaseIgnorable(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        break;
    }
    switch (c) {
    case U'\'':
    case U'.':
    case U':':
    case U'\u00B7':
    case U'\u0387':
    case U'\u055F':
    case U'\u05F4':
    case U'\u2018':
    case U'\u2019':
    case U'\u2024':
    case U'\u2027':
    case U'\uFE13':
    case U'\uFE52':
    case U'\uFE55':
    case U'\uFF07':
    case U'\uFF0E':
    case U'\uFF1A':
        return true;
    default:
        return false;
    }
}

// A capital sigma that ends a word lower-cases to the final form: a cased letter before it and
// none after it, case-ignorable characters between them passed over.
bool endsWord(const QString& text, qsizetype sigma) {
    bool casedBefore = false;
    // Walks back over ignorable characters to the first one that decides. In "ΟΔΟΣ" the sigma at
    // index 3 finds the cased omicron at 2; a sigma standing alone runs out of text, leaves
    // `casedBefore` false and gets the ordinary form.
    for (qsizetype end = sigma; end > 0;) {
        const char32_t c = codePointBefore(text, end);
        end -= width(c);
        if (!isCaseIgnorable(c)) {
            casedBefore = isCased(c);
            break;
        }
    }
    if (!casedBefore) {
        return false;
    }
    for (qsizetype at = sigma + 1; at < text.size();) {
        const char32_t c = codePointAt(text, at);
        at += width(c);
        if (!isCaseIgnorable(c)) {
            return !isCased(c);
        }
    }
    // Nothing but ignorable characters followed, or nothing at all, so the word ends at the sigma.
    return true;
}

// The default lower case: Qt's mapping of each character, and the final sigma by its context.
QString lowerCased(const QString& text) {
    qsizetype sigma = text.indexOf(QChar(capitalSigma));
    if (sigma < 0) {
        return text.toLower();
    }
    QString lower;
    qsizetype from = 0;
    for (; sigma >= 0; sigma = text.indexOf(QChar(capitalSigma), from)) {
        // The context is judged in the unchanged `text`, because lower-casing can alter a string's
        // length and would shift the index.
        lower += text.mid(from, sigma - from).toLower();
        lower += endsWord(text, sigma) ? QChar(u'\u03C2') : QChar(u'\u03C3');
        from = sigma + 1;
    }
    return lower + text.mid(from).toLower();
}

QString folded(const QString& text) {
    // Composing last makes a letter with a separate accent equal to its single-character form: "E"
    // plus U+0301 becomes "e" plus U+0301, then U+00E9.
    return lowerCased(text).normalized(QString::NormalizationForm_C);
}

} // namespace

const QString& ScheduleComposer::party(ScheduleKind kind, const task& t) {
    return kind == ScheduleKind::Clients ? t.client : t.teamMember;
}

const QString& ScheduleComposer::otherParty(ScheduleKind kind, const task& t) {
    return kind == ScheduleKind::Clients ? t.teamMember : t.client;
}

QString ScheduleComposer::header(ScheduleKind kind, const QString& title, const task& firstMatch,
                                 const QDateTime& startDate, const QDateTime& endDate,
                                 const QLocale& locale) {
    const QString label = kind == ScheduleKind::Clients ? QStringLiteral("Client Schedule: ")
                                                        : QStringLiteral("Team Member Schedule: ");
    return title + u'\n' + label + party(kind, firstMatch) + u'\n' + shortDate(startDate, locale) +
           u'-' + shortDate(endDate, locale) + QStringLiteral("\n\r");
}

QString ScheduleComposer::taskLine(ScheduleKind kind, const task& t, const QLocale& locale) {
    return shortDate(t.date, locale) + u' ' + UIUtil::amPM(t.startHour, t.startMin) + u'-' +
           shortDate(t.due, locale) + u' ' + UIUtil::amPM(t.endHour, t.endMin) + u' ' + t.name +
           u'-' + otherParty(kind, t);
}

QString ScheduleComposer::shortDate(const QDateTime& moment, const QLocale& locale) {
    return locale.toString(localDay(moment), QLocale::ShortFormat);
}

bool ScheduleComposer::namesRecipient(ScheduleKind kind, const std::optional<QString>& name,
                                      const task& t) {
    // An absent name matches nothing, while a present but empty one matches a task whose party is
    // empty.
    return name && folded(party(kind, t)) == folded(*name);
}

bool ScheduleComposer::inDateWindow(const QDateTime& startDate, const QDateTime& endDate,
                                    const task& t) {
    return UIUtil::compareDateInOrder(startDate, t.date) &&
           UIUtil::compareDateInOrder(t.date, endDate);
}

QList<task> ScheduleComposer::sortedByDate(QList<task> tasks) {
    // The parameter is already a copy of its own, so sorting it in place leaves the caller's list
    // in its order.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const task& a, const task& b) { return a.date < b.date; });
    return tasks;
}

} // namespace quenzo::sms
