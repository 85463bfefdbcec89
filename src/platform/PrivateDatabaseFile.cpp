/*
 * Tightens the mode of a database file and its journals through plain POSIX calls. Only a failed
 * open is returned as an error; a mode that cannot be changed is just reported.
 */
#include "platform/PrivateDatabaseFile.h"

#include "services/Diagnostics.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenzo {

namespace {

constexpr mode_t privateMode = 0600;

// Reads errno, so call it straight after the call that failed.
QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::optional<QString> makeDatabaseFilePrivate(const QString& path, bool create) {
    const QByteArray native = QFile::encodeName(path);
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(native.constData(), flags, privateMode);
    if (fd < 0) {
        return lastError();
    }
    struct stat st {};
    // The type and mode are read from the open descriptor, so they belong to the very file that
    // fchmod changes. The mask 0777 drops the type bits: 0100644 becomes 0644, which differs from
    // 0600 and is changed.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // An owner who cannot change the mode still gets the store; the diagnostic says so.
    if (regular && (st.st_mode & 0777) != privateMode && ::fchmod(fd, privateMode) != 0) {
        diag(QStringLiteral("Store file: cannot make %1 private: %2").arg(path, lastError()));
    }
    ::close(fd);
    if (!regular) {
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray journal = native + suffix;
        // A missing journal is normal and goes unreported.
        if (::chmod(journal.constData(), privateMode) != 0 && errno != ENOENT) {
            diag(QStringLiteral("Store file: cannot make %1 private: %2")
                     .arg(QFile::decodeName(journal), lastError()));
        }
    }
    return std::nullopt;
}

} // namespace quenzo
