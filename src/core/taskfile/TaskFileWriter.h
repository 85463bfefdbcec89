#pragma once

#include "model/task.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quenzo {

class TaskFileWriter {
public:
    // The file's bytes for `tasks`, in list order: each record the 20 field texts joined by "|"
    // and ended by "^", UTF-8 without byte-order mark; no tasks give no bytes. Colours are stored
    // as light-appearance values (inverted back when `heldInverted`); the empty colour as white.
    // "|" and "^" inside a text are written as their full-width forms.
    static QByteArray format(const QList<task>& tasks, bool heldInverted);

    // Replaces the file whole: the bytes go to a temporary file in the same folder, which is
    // flushed and renamed over the old file, so a failure never leaves a cut-off file. The
    // folder is made when missing. On failure `error` says why.
    static bool saveToFile(const QString& path, const QByteArray& bytes, QString* error);
};

} // namespace quenzo
