#pragma once

#include <QString>

namespace quenzo {

// Diagnostic lines on standard output: a label followed by values. They are for developers, not
// the user; tests and benchmarks can silence them. Never pass a secret.
void diag(const QString& line);
void setDiagnosticsEnabled(bool enabled);
bool diagnosticsEnabled();

} // namespace quenzo
