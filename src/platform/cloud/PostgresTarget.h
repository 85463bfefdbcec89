#pragma once

#include <QString>
#include <optional>

typedef struct pg_conn PGconn;

namespace quenzo {

// Where a libpq connection goes and how it is secured: the host (a name, an address, or a socket
// folder, possibly a comma-separated list), the address that overrides it, and the sslmode.
// A connection is trusted when every host it may reach is a local socket or the loopback
// address, or when it verifies the server's certificate (sslmode verify-ca or verify-full): the
// default "prefer" would hand the password to whoever answers.
struct PostgresTarget {
    QString host;
    QString hostaddr;
    QString sslmode;

    // What a connection string gives, with the settings of its service file and libpq's
    // environment variables, as libpq combines them; read before any connection is tried.
    static PostgresTarget ofConnectionString(const QString& conninfo);
    // What a connection being made actually uses.
    static PostgresTarget ofConnection(PGconn* connection);

    bool trusted() const;
    // Why a connection is refused, or nothing when it is trusted.
    std::optional<QString> refusal() const;
};

} // namespace quenzo
