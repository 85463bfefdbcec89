#pragma once

#include "services/HttpTransport.h"

#include <QByteArray>
#include <QString>

namespace quenzo::sms {

// The gateway's REST host: fixed in the program, never a setting.
inline constexpr char gatewayHost[] = "api.twilio.com";

// Longest message text, in user-perceived characters.
inline constexpr int messageLength = 160;

// A value for an application/x-www-form-urlencoded body (the WHATWG serialiser over UTF-8):
// "+", "&", "=" and line breaks are percent-encoded, a space becomes "+", so a value never
// starts a new field.
QByteArray formValue(const QString& value);

// `segment` as one path segment: every byte but letters, digits, "-", "_" and "~" is
// percent-encoded, so "." or ".." can never remove a segment and "/", "?" or "#" never end it.
QByteArray pathSegment(const QString& segment);

// The first `count` extended grapheme clusters of `text` (a flag, an emoji family or a letter
// with its accents counts as one); the whole text when it has no more.
QString firstCharacters(const QString& text, int count);

// The value of an HTTP Basic Authorization header, also for empty credentials.
QByteArray basicAuthorization(const QString& user, const QString& password);

// The one request that sends `text` from `from` to `to` through the account `sid`.
HttpRequest gatewayRequest(const QString& sid, const QString& secret, const QString& from,
                           const QString& to, const QString& text);

} // namespace quenzo::sms
