/*
 * Turns a record's fields into one JSON object and back, each value wrapped in a small object
 * whose single key gives its kind. Encoding appends straight to a byte array. Decoding runs a
 * hand-written forward-only reader over the caller's buffer and sets each value it recognises on
 * the record. A well-formed value of an unfamiliar kind is stepped over, while malformed text ends
 * the decoding. The two directions must agree on kind names and value forms, so a change to one
 * needs the matching change in the other.
 */
#include "platform/cloud/PostgresFields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quenzo {

namespace {

void appendString(QByteArray& out, const QString& text) {
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The last branch takes whatever is left to be a double, so a new alternative in CloudValue needs
// a branch of its own or std::get throws.
void appendValue(QByteArray& out, const CloudValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        out += "{\"text\":";
        appendString(out, *text);
    } else if (const auto* date = std::get_if<QDateTime>(&value)) {
        out += "{\"date\":";
        // An invalid date has no millisecond count, so null stands for it and heldValue turns it
        // back into an empty QDateTime.
        out += date->isValid() ? QByteArray::number(date->toMSecsSinceEpoch()) : "null";
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        out += "{\"integer\":";
        out += QByteArray::number(*integer);
    } else {
        // Doubles are quoted because JSON numbers cannot express infinity or NaN. The shortest
        // form still reads back to the same value: 0.1 is written as "0.1".
        out += "{\"double\":\"";
        out += QByteArray::number(std::get<double>(value), 'g', QLocale::FloatingPointShortest);
        out += '"';
    }
    out += '}';
}

double readDouble(const QString& text) {
    if (text == QLatin1StringView("inf")) {
        return std::numeric_limits<double>::infinity();
    }
    if (text == QLatin1StringView("-inf")) {
        return -std::numeric_limits<double>::infinity();
    }
    if (text == QLatin1StringView("nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Text that is not a number gives 0, as the conversion's success flag is not asked for.
    return text.toDouble();
}

// Reads the JSON text the server writes, for the forms above only: a record of 10k tasks is
// read many times over in a pull.
class Reader {
public:
    // Keeps pointers into the caller's bytes, which must outlive the reader; no terminating zero
    // is needed.
    Reader(const char* data, int size)
        : at_(data)
        , end_(data + size) {}

    // On a mismatch only white space is consumed, so callers can try one character after another.
    bool eat(char c) {
        space();
        if (at_ < end_ && *at_ == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        space();
        return at_ < end_ && *at_ == c;
    }

    bool string(QString& out) {
        if (!eat('"')) {
            return false;
        }
        out.clear();
        // Plain stretches are copied whole rather than byte by byte. For a\nb, "a" is appended at
        // the backslash, then the line feed, and the run restarts at "b", which the closing quote
        // appends. Cutting there never splits a character, since the bytes of a multi-byte UTF-8
        // character are all above 0x7f.
        const char* run = at_;
        while (at_ < end_) {
            const char c = *at_;
            if (c == '"') {
                out += QString::fromUtf8(run, at_ - run);
                ++at_;
                return true;
            }
            if (c != '\\') {
                ++at_;
                continue;
            }
            out += QString::fromUtf8(run, at_ - run);
            if (end_ - at_ < 2) {
                return false;
            }
            const char e = at_[1];
            at_ += 2;
            switch (e) {
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                unsigned unit = 0;
                // Checking the end pointer demands four hex digits: 00e9 gives U+00E9, while 00g9
                // stops after two and fails.
                if (end_ - at_ < 4 || std::from_chars(at_, at_ + 4, unit, 16).ptr != at_ + 4) {
                    return false;
                }
                // A character beyond the first plane comes as two units, each taken as it is.
                out += QChar(static_cast<char16_t>(unit));
                at_ += 4;
                break;
            }
            default:
                out += QChar::fromLatin1(e);
            }
            run = at_;
        }
        return false;
    }

    // Refuses fractions, exponents and numbers beyond 64 bits without moving past them, so the
    // caller can still skip the value. For 1.5 the parse stops at the point and the result is
    // false.
    bool integer(qint64& out) {
        space();
        const auto [next, error] = std::from_chars(at_, end_, out);
        if (error != std::errc() ||
            (next < end_ && (*next == '.' || *next == 'e' || *next == 'E'))) {
            return false;
        }
        at_ = next;
        return true;
    }

    bool null() {
        space();
        if (end_ - at_ >= 4 && qstrncmp(at_, "null", 4) == 0) {
            at_ += 4;
            return true;
        }
        return false;
    }

    // Steps over any one value.
    bool skip() {
        space();
        if (at_ >= end_) {
            return false;
        }
        if (*at_ == '"') {
            QString ignored;
            return string(ignored);
        }
        if (*at_ == '{' || *at_ == '[') {
            const char close = *at_ == '{' ? '}' : ']';
            ++at_;
            // An empty object or array must be caught here, because the loop below expects at
            // least one element.
            if (eat(close)) {
                return true;
            }
            do {
                if (close == '}') {
                    QString key;
                    if (!string(key) || !eat(':')) {
                        return false;
                    }
                }
                if (!skip()) {
                    return false;
                }
            } while (eat(','));
            return eat(close);
        }
        const char* start = at_;
        while (at_ < end_ && *at_ != ',' && *at_ != '}' && *at_ != ']' && *at_ != ' ') {
            ++at_;
        }
        return at_ > start;
    }

private:
    void space() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\t' || *at_ == '\r')) {
            ++at_;
        }
    }
    const char* at_;
    const char* end_;
};

// Reads one held value, {"kind": value}; nothing when its form is unknown.
std::optional<CloudValue> heldValue(Reader& in, bool& ok) {
    // The two results differ: ok is false when the text is malformed and reading cannot go on,
    // while ok with no value means the field was stepped over and the next can be read. {"text":5}
    // is such a case: the peek for a quote fails, skip passes the 5, and no value is returned.
    QString kind;
    ok = in.eat('{') && in.string(kind) && in.eat(':');
    if (!ok) {
        return std::nullopt;
    }
    std::optional<CloudValue> value;
    if (kind == QLatin1StringView("text") && in.peek('"')) {
        QString text;
        ok = in.string(text);
        value = text;
    } else if (kind == QLatin1StringView("date") && in.null()) {
        value = QDateTime();
    } else if (qint64 n = 0;
               (kind == QLatin1StringView("date") || kind == QLatin1StringView("integer")) &&
               in.integer(n)) {
        // The instant is kept to the millisecond, but not the time zone it was given in; the date
        // comes back in local time.
        value = kind == QLatin1StringView("date") ? CloudValue(QDateTime::fromMSecsSinceEpoch(n))
                                                  : CloudValue(n);
    } else if (kind == QLatin1StringView("double") && in.peek('"')) {
        QString text;
        ok = in.string(text);
        value = readDouble(text);
    } else {
        ok = in.skip();
    }
    // Anything more in it makes it a form of its own.
    if (ok && !in.eat('}')) {
        // For {"text":"a","x":1} the text already read is dropped and the rest is consumed,
        // leaving the reader after the closing brace.
        value.reset();
        while (ok && in.eat(',')) {
            QString key;
            ok = in.string(key) && in.eat(':') && in.skip();
        }
        ok = ok && in.eat('}');
    }
    return ok ? value : std::nullopt;
}

} // namespace

QByteArray PostgresFields::encode(const CloudRecord& record) {
    QByteArray out = "{";
    for (const auto& [name, value] : record.fields()) {
        // Longer than the opening brace means a field is already written, so a comma goes first. A
        // record without fields gives {}.
        if (out.size() > 1) {
            out += ',';
        }
        appendString(out, name);
        out += ':';
        appendValue(out, value);
    }
    out += '}';
    return out;
}

QByteArray PostgresFields::encodeValue(const CloudValue& value) {
    QByteArray out;
    appendValue(out, value);
    return out;
}

// Fields set before malformed text is met stay on the record, and those it already held are not
// cleared.
void PostgresFields::decode(const char* data, int size, CloudRecord& record) {
    Reader in(data, size);
    if (!in.eat('{') || in.eat('}')) {
        return;
    }
    QString name;
    do {
        bool ok = false;
        if (!in.string(name) || !in.eat(':')) {
            return;
        }
        std::optional<CloudValue> value = heldValue(in, ok);
        if (!ok) {
            return;
        }
        if (value) {
            record.setValue(name, std::move(*value));
        }
    } while (in.eat(','));
}

} // namespace quenzo
