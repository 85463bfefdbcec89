#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace quenzo {

// The text form of status, priority and the times: decimal digits, "-" before a negative value.
namespace IntegerText {

inline constexpr int maxLength = 20;

// Writes the text to `out` (at least maxLength chars) and returns its length.
int format(qint64 value, char* out);

// Decimal digits with an optional sign; empty for anything else or a value beyond 64 bits.
std::optional<qint64> parse(QStringView text);

} // namespace IntegerText

} // namespace quenzo
