#include "files/FileReplacement.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace quenzo {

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
    return true;
}

bool FileReplacement::replace(const QString& path, QByteArrayView bytes, QString* error) {
    FileReplacement file(path);
    return file.open(error) && file.write(bytes.data(), bytes.size()) && file.commit(error);
}

} // namespace quenzo
