#include "files/FileReplacement.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace quenzo {

namespace {

// The folder's entries on the disk, so that a rename into it lasts.
bool syncFolder(const QString& folder, QString* error) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder that cannot be opened for reading can still be written to; nothing to sync.
        return true;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) {
        *error = QStringLiteral("the folder \"%1\" could not be synced (%2)")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return synced;
}

} // namespace

FileReplacement::FileReplacement(const QString& path) {
    const QFileInfo info(path);
    targetPath_ = info.absoluteFilePath();
    if (info.isSymLink()) {
        targetPath_ = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    }
}

FileReplacement::~FileReplacement() = default;

bool FileReplacement::open(QString* error) {
    const QFileInfo target(targetPath_);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder \"%1\" could not be created").arg(folder);
        return false;
    }
    if (target.isDir()) {
        *error = QStringLiteral("\"%1\" is a folder").arg(target.absoluteFilePath());
        return false;
    }
    temporary_ =
        std::make_unique<QTemporaryFile>(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!temporary_->open()) {
        *error = temporary_->errorString();
        temporary_.reset();
        return false;
    }
    ok_ = true;
    return true;
}

bool FileReplacement::write(const char* data, qint64 size) {
    ok_ = ok_ && temporary_ && temporary_->write(data, size) == size;
    return ok_;
}

bool FileReplacement::commit(QString* error) {
    if (!temporary_) {
        *error = QStringLiteral("the file was not opened");
        return false;
    }
    if (!ok_ || !temporary_->flush()) {
        *error = temporary_->errorString();
        temporary_.reset();
        return false;
    }
    // On the disk before the rename makes it the file: else a power cut soon after could leave
    // an empty file under the name. (A file system that cannot sync answers EINVAL: there is
    // nothing more to do on it.)
    if (::fdatasync(temporary_->handle()) != 0 && errno != EINVAL) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        temporary_.reset();
        return false;
    }
    temporary_->close();
    const QFileInfo target(targetPath_);
    temporary_->setPermissions(target.exists() ? target.permissions()
                                               : QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther);
    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(temporary_->fileName()).toStdString(),
                            QFile::encodeName(targetPath_).toStdString(), renameError);
    if (renameError) {
        *error = QString::fromStdString(renameError.message());
        temporary_.reset();
        return false;
    }
    temporary_->setAutoRemove(false);
    temporary_.reset();
    // The rename itself lasts only once the folder is on the disk.
    return syncFolder(target.absolutePath(), error);
}

bool FileReplacement::replace(const QString& path, QByteArrayView bytes, QString* error) {
    FileReplacement file(path);
    return file.open(error) && file.write(bytes.data(), bytes.size()) && file.commit(error);
}

} // namespace quenzo
