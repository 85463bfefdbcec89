#pragma once

#include <QString>

namespace quenzo::sms {

// Sends one text to one phone number through the SMS gateway and blocks until the gateway has
// answered and the configured delay has passed. Reads its settings through tskMgr at every call.
// True when the message counts as sent. When it does not, sendState().lastResponse() says why:
// the reply's text, "HTTP <status>" for an empty error reply, or the HTTP client's own error.
bool sendSMS(const QString& message, const QString& toNumber);

} // namespace quenzo::sms
