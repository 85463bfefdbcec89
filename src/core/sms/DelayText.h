#pragma once

#include <QStringView>
#include <QtGlobal>

namespace quenzo::sms {

// The pause after each message as the user types it in the settings: a whole number of
// milliseconds at the start of the text.
namespace DelayText {

// Skips leading ASCII spaces and tabs, then reads an optional "+" or "-" directly followed by
// ASCII digits, up to the first other character. Text that does not start that way gives 0; a
// value outside 32 bits gives the nearest bound. Never fails.
qint32 parse(QStringView text);

} // namespace DelayText

} // namespace quenzo::sms
