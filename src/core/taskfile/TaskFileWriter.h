#pragma once

#include "model/task.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quenzo {

// The bytes of a task file: each task a record of its 20 field texts joined by "|" and ended by
// "^", in list order, UTF-8 without byte-order mark; no tasks give no bytes. Colours are stored
// as light-appearance values (inverted back when `heldInverted`); the empty colour as white.
// "|" and "^" inside a text are written as their full-width forms, so every record reads back
// whole.
class TaskFileWriter {
public:
    static QByteArray format(const QList<task>& tasks, bool heldInverted);

    // Replaces the file whole: the records go to a temporary file in the same folder, which is
    // synced to the disk and renamed over the old file, and the folder is synced after, so that
    // neither a failure, a crash nor a power cut leaves a cut-off file. The folder is made when
    // missing. On failure `error` says why and the old file stays (when only the folder could
    // not be synced, the new file stands but may not survive a power cut).
    static bool saveToFile(const QString& path, const QList<task>& tasks, bool heldInverted,
                           QString* error, qint64* written = nullptr);
};

} // namespace quenzo
