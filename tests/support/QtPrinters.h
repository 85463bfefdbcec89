#pragma once

#include <QString>
#include <ostream>

// Lets GoogleTest show texts in its messages rather than their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
