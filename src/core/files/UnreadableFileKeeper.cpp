/*
 * Sets a file that could not be read aside in two steps: the failed read reserves a timestamped
 * name, and the next write first copies the file there. The reserved name doubles as the pending
 * mark, so a failed copy leaves it set and the following write tries again.
 */
#include "files/UnreadableFileKeeper.h"

#include <QFile>
#include <QFileInfo>

namespace quenzo {

namespace {

// exists() follows links and is false for a dangling one, so isSymLink() is asked too.
bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// With "a" and "a-2" on the disk, base "a" gives "a-3".
QString freeName(const QString& base) {
    QString name = base;
    for (int n = 2; taken(name); ++n) {
        name = base + QLatin1Char('-') + QString::number(n);
    }
    return name;
}

} // namespace

std::optional<QString> UnreadableFileKeeper::markUnreadable(const QString& path) {
    // Read again before any write: the same original is still to be kept and the user knows.
    if (keptPath_) {
        return std::nullopt;
    }
    keptPath_ = keptName(path, QDateTime::currentDateTime());
    return keptPath_;
}

bool UnreadableFileKeeper::keepBeforeReplacing(const QString& path, QString* error,
                                               QString* keptAs) {
    keptAs->clear();
    if (!keptPath_) {
        return true;
    }
    if (QFileInfo::exists(path)) {
        // keep() may change keptPath_ through the reference, so `keptAs` is read after it.
        const bool kept = keep(path, *keptPath_, error);
        *keptAs = *keptPath_;
        if (!kept) {
            return false;
        }
    }
    keptPath_.reset();
    return true;
}

QString UnreadableFileKeeper::keptName(const QString& path, const QDateTime& when) {
    return freeName(path + QStringLiteral(".unreadable-") +
                    when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool UnreadableFileKeeper::keep(const QString& path, QString& keptPath, QString* error) {
    keptPath = freeName(keptPath);
    QFile original(path);
    // QFile::copy never replaces an existing file.
    if (!original.copy(keptPath)) {
        *error =
            QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : original.errorString();
        return false;
    }
    return true;
}

} // namespace quenzo
