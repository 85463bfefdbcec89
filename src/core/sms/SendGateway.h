#pragma once

#include <QString>
#include <functional>

namespace quenzo::sms {

// Sends one text to one phone number and blocks until the message has been handled; true when
// it counts as sent. The application hands in sendSMS; tests hand in a recording one.
using SendGateway = std::function<bool(const QString& message, const QString& toNumber)>;

} // namespace quenzo::sms
