#pragma once

#include <QString>

namespace quenzo::sms {

// Sends one text to one phone number through the SMS gateway and blocks until the gateway has
// answered and the configured delay has passed. Reads its settings through tskMgr at every call.
// True when the message counts as sent; a reply that reports an error leaves its text in
// sendState().lastResponse().
bool sendSMS(const QString& message, const QString& toNumber);

} // namespace quenzo::sms
