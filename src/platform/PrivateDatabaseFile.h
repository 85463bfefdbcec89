#pragma once

#include <QString>
#include <optional>

namespace quenzo {

// Makes an SQLite file readable and writable by its owner only, before SQLite opens it: SQLite
// takes no mode, and the journals it makes take the mode of the file. A missing file is created
// with mode 0600 when `create`; an existing one, and any "-wal" and "-shm" left beside it, is set
// to 0600, since making a file with a mode leaves an old one as it was. Gives the reason when the
// file can be neither opened nor created; what is no regular file is left to SQLite to refuse.
std::optional<QString> makeDatabaseFilePrivate(const QString& path, bool create);

} // namespace quenzo
