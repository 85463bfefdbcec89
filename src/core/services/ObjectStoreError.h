#pragma once

#include <QString>

namespace quenzo {

// Why the directory store could not be opened, read or written.
struct StoreError {
    QString domain;
    int code = 0;
    QString localizedDescription;

    // "SQLite error 5": the error itself, without its description.
    QString error() const { return QStringLiteral("%1 error %2").arg(domain).arg(code); }
    // The error and its description joined by ", ".
    QString text() const { return error() + QStringLiteral(", ") + localizedDescription; }
};

} // namespace quenzo
