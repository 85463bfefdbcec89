#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace quenzo {

// Replaces a file whole: the bytes go to a temporary file in the same folder, which is synced to
// the disk and renamed over the old file, and the folder is synced after, so that neither a
// failure, a crash nor a power cut leaves a cut-off file. The folder is made when missing;
// through a symbolic link the file it points to is replaced, as a write in place would; the old
// file's permissions are kept. Until the rename the old file stays as it was (when only the
// folder could not be synced, commit() fails but the new file stands).
class FileReplacement {
public:
    explicit FileReplacement(const QString& path);
    ~FileReplacement();

    // Makes the folder and the temporary file. On failure `error` says why.
    bool open(QString* error);
    // False once any write has failed.
    bool write(const char* data, qint64 size);
    // Flushes and renames the temporary file over the target. On failure `error` says why and
    // the temporary file goes.
    bool commit(QString* error);

    // The whole replacement in one call.
    static bool replace(const QString& path, QByteArrayView bytes, QString* error);

private:
    QString targetPath_;
    std::unique_ptr<QTemporaryFile> temporary_;
    bool ok_ = true;
};

} // namespace quenzo
