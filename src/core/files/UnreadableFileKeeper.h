#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace quenzo {

// Keeps a file that could not be (wholly) read beside itself before it is replaced, as
// "<name>.unreadable-<yyyyMMdd-HHmmss>". A kept copy is never overwritten. One keeper serves one
// file: a read that finds it unreadable marks it, the next write keeps it first.
class UnreadableFileKeeper {
public:
    // Notes that `path` must be kept before it is next replaced. The name it will be kept as when
    // this is new, so that the caller tells the user once; nothing when it is noted already.
    std::optional<QString> markUnreadable(const QString& path);
    // The file was read whole: nothing is to be kept.
    void clear() { keptPath_.reset(); }
    bool pending() const { return keptPath_.has_value(); }

    // Before `path` is replaced: keeps it beside when it was marked and is still there. False
    // when it could not be kept; `error` says why and the file must not be replaced. `keptAs`
    // holds the name used (or tried), empty when there was nothing to copy.
    bool keepBeforeReplacing(const QString& path, QString* error, QString* keptAs);

    // A free name for the copy of `path` made at `when`; "-2", "-3"... follow when it is taken.
    static QString keptName(const QString& path, const QDateTime& when);

    // Copies `path` byte for byte to `keptPath`, or to the next free name when that is taken by
    // now; `keptPath` then holds the name used. On failure `error` says why.
    static bool keep(const QString& path, QString& keptPath, QString* error);

private:
    std::optional<QString> keptPath_;
};

} // namespace quenzo
