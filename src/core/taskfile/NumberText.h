#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace quenzo {

// The text form of a colour component: the shortest decimal text that reads back to the same
// double, a whole number with ".0", and the exponent form only for magnitudes below 0.0001
// (1.0, 0.5, 0.19999999999999996, 0.0001, 0.00012, 1e-05).
namespace NumberText {

// Room enough for any double in either form.
inline constexpr int maxLength = 40;

// Writes the text to `out` (at least maxLength chars) and returns its length.
int format(double value, char* out);
QString format(double value);

// Any decimal floating-point text (an optional sign, digits with an optional point, an optional
// exponent). Empty for anything else, also for infinities and NaN.
std::optional<double> parse(QStringView text);

} // namespace NumberText

} // namespace quenzo
