/*
 * Defines sendSMS so that it sends nothing and reports failure every time.
 */
#include "sms/SendSMS.h"
bool quenzo::sms::sendSMS(const QString&, const QString&) {
    return false;
}
