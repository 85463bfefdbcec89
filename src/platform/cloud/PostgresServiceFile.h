#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace quenzo {

// The connection services of libpq's service files, found where libpq finds them: the user's
// file ($PGSERVICEFILE, else ~/.pg_service.conf in the account's home folder) and then the
// system's (pg_service.conf in $PGSYSCONFDIR, else in libpq's configuration folder). The first
// file that defines the service gives all its settings. Passwords belong in libpq's password
// file, never here; nothing read is logged.
class PostgresServiceFile {
public:
    // The settings of the service, or nothing when no file defines it.
    static std::optional<QHash<QString, QString>> settings(const QString& service);
    static bool defines(const QString& service) { return settings(service).has_value(); }
};

} // namespace quenzo
