#pragma once

#include <QString>
#include <sys/stat.h>

namespace quenzo::test {

// The permission bits of a file as the file system holds them; -1 when there is no such file.
inline int fileMode(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & 0777);
}

} // namespace quenzo::test
