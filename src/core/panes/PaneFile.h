#pragma once

#include "files/UnreadableFileKeeper.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace quenzo {

// The file of one side pane (notes, whiteboard), read and replaced whole.
//
// A file that exists but cannot be used (it cannot be read, or its bytes are not what the pane
// holds) is kept beside as "<name>.unreadable-<yyyyMMdd-HHmmss>" before the first save replaces
// it, and the user is told once. When it cannot be kept, saves fail and the file stays as it is.
// Saves go through a temporary file and a rename; the folder is made when missing.
class PaneFile {
public:
    // `locate` gives the file's path at each use, empty when there is no documents folder;
    // `noun` names the file to the user, e.g. "notes file".
    PaneFile(std::function<QString()> locate, QString noun);

    enum class ReadState { NoFolder, Missing, Read, Unreadable };
    struct ReadResult {
        ReadState state = ReadState::Missing;
        QByteArray bytes;
        QString path;
    };

    // Reads the whole file. A file that exists but cannot be read is marked unreadable (see
    // unreadable()). A missing file means nothing has to be kept.
    ReadResult read();

    // The file at `path` was read but cannot be used (`why`): it is kept before the next save, and
    // the user is told once (until a save has kept it).
    void unreadable(const QString& path, const QString& why);

    // Replaces the file with `bytes`. False on failure (no documents folder, an unreadable file
    // that could not be kept, a failed write); `error` says why.
    bool save(QByteArrayView bytes, QString* error);

    QString path() const { return locate_(); }

private:
    std::function<QString()> locate_;
    QString noun_;
    UnreadableFileKeeper keeper_;
};

} // namespace quenzo
