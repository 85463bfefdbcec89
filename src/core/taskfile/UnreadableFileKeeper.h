#pragma once

#include <QDateTime>
#include <QString>

namespace quenzo {

// Keeps a file that could not be (wholly) read beside itself before it is replaced, as
// "<name>.unreadable-<yyyyMMdd-HHmmss>". A kept copy is never overwritten.
class UnreadableFileKeeper {
public:
    // A free name for the copy of `path` made at `when`; "-2", "-3"... follow when it is taken.
    static QString keptName(const QString& path, const QDateTime& when);

    // Copies `path` byte for byte to `keptPath`, or to the next free name when that is taken by
    // now; `keptPath` then holds the name used. On failure `error` says why.
    static bool keep(const QString& path, QString& keptPath, QString* error);
};

} // namespace quenzo
