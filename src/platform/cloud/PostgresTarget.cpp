/*
 * Works out where a libpq connection may go and whether it verifies the server, and turns that
 * into a refusal text or nothing. ofConnectionString() gathers the three settings before any
 * connection exists, and ofConnection() reads them from a connection object. trusted() then judges
 * the settings, and refusal() words the result.
 */
#include "platform/cloud/PostgresTarget.h"

#include "platform/cloud/PostgresServiceFile.h"

#include <QStringList>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>

namespace quenzo {

namespace {

bool loopback(const QString& address) {
    const QByteArray text = address.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// A socket folder (or an abstract socket), the default socket, or the loopback.
bool local(const QString& host) {
    return host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@') ||
           host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || loopback(host);
}

QString optionValue(const PQconninfoOption* options, const char* keyword) {
    // A string that libpq cannot parse yields a null list. The loop then does not run, and the
    // option counts as not given.
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, keyword) == 0 && o->val) {
            return QString::fromUtf8(o->val);
        }
    }
    return {};
}

// Tells an option given as empty from one not given at all; optionValue() returns an empty string
// for both.
bool hasOption(const PQconninfoOption* options, const char* keyword) {
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, keyword) == 0) {
            return o->val != nullptr;
        }
    }
    return false;
}

} // namespace

PostgresTarget PostgresTarget::ofConnectionString(const QString& conninfo) {
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    QString service = optionValue(options, "service");
    // An empty `service=` in the string still counts as given, so it keeps PGSERVICE out, and
    // settings() then finds nothing.
    if (!hasOption(options, "service")) {
        service = qEnvironmentVariable("PGSERVICE");
    }
    const auto fromService = PostgresServiceFile::settings(service);
    // Given in the string, else in the service, else in the environment.
    auto pick = [&](const char* keyword, const char* variable) {
        if (hasOption(options, keyword)) {
            return optionValue(options, keyword);
        }
        const QString key = QString::fromLatin1(keyword);
        if (fromService && fromService->contains(key)) {
            return fromService->value(key);
        }
        return qEnvironmentVariable(variable);
    };
    PostgresTarget target{pick("host", "PGHOST"), pick("hostaddr", "PGHOSTADDR"),
                          pick("sslmode", "PGSSLMODE")};
    // The target holds its own copies of the values, so the list can go.
    PQconninfoFree(options);
    return target;
}

PostgresTarget PostgresTarget::ofConnection(PGconn* connection) {
    PQconninfoOption* options = PQconninfo(connection);
    PostgresTarget target{optionValue(options, "host"), optionValue(options, "hostaddr"),
                          optionValue(options, "sslmode")};
    PQconninfoFree(options);
    return target;
}

bool PostgresTarget::trusted() const {
    if (sslmode == QStringLiteral("verify-full") || sslmode == QStringLiteral("verify-ca")) {
        return true;
    }
    const QStringList hosts = host.split(u',');
    const QStringList addresses = hostaddr.split(u',');
    // An address given for a host is where libpq connects; the name then only names it.
    for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        const QString address = addresses.value(i).trimmed();
        if (!local(address.isEmpty() ? hosts.value(i).trimmed() : address)) {
            return false;
        }
    }
    return true;
}

std::optional<QString> PostgresTarget::refusal() const {
    if (trusted()) {
        return std::nullopt;
    }
    // Names the address when one is set, since that is where libpq would connect.
    return QStringLiteral("Refusing to connect to the cloud server %1 without a verified secure "
                          "connection: set sslmode=verify-full (or verify-ca) in its service")
        .arg(hostaddr.isEmpty() ? host : hostaddr);
}

} // namespace quenzo
