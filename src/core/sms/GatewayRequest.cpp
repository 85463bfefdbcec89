/*
 * Builds the HTTPS POST for one text message, with gatewayRequest joining the pieces the other
 * functions encode. The sid is used twice: escaped in the URL path, and unescaped as the user name
 * of the authorization.
 */
#include "sms/GatewayRequest.h"

#include <QTextBoundaryFinder>

namespace quenzo::sms {

namespace {

bool isAsciiAlphaNumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void appendEscaped(QByteArray& out, char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // A plain char may be negative and would index outside the table. Byte 0xC3 gives hex[12] and
    // hex[3], so "%C3".
    const auto byte = static_cast<unsigned char>(c);
    out.append('%');
    out.append(hex[byte >> 4]);
    out.append(hex[byte & 0x0F]);
}

} // namespace

QByteArray formValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (c == ' ') {
            out.append('+');
        } else if (isAsciiAlphaNumeric(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out.append(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

QByteArray pathSegment(const QString& segment) {
    const QByteArray bytes = segment.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // A space becomes "%20" here, because "+" stands for a space only in form data.
        if (isAsciiAlphaNumeric(c) || c == '-' || c == '_' || c == '~') {
            out.append(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int i = 0; i < count; ++i) {
        // Steps over whole graphemes, so a character made of several code units is not split; a
        // text with fewer than count comes back whole.
        if (finder.toNextBoundary() < 0) {
            return text;
        }
    }
    return text.left(finder.position());
}

QByteArray basicAuthorization(const QString& user, const QString& password) {
    return "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
}

HttpRequest gatewayRequest(const QString& sid, const QString& secret, const QString& from,
                           const QString& to, const QString& text) {
    HttpRequest request;
    request.url = QByteArray("https://") + gatewayHost + "/2010-04-01/Accounts/" +
                  pathSegment(sid) + "/SMS/Messages";
    request.authorization = basicAuthorization(sid, secret);
    request.contentType = "application/x-www-form-urlencoded";
    // Each value is escaped separately, so an "&" in the text becomes "%26" and cannot start
    // another field.
    request.body = "From=" + formValue(from) + "&To=" + formValue(to) + "&Body=" + formValue(text);
    return request;
}

} // namespace quenzo::sms
