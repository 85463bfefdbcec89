/*
 * Looks a libpq service up by name in up to two files and returns its settings as key and value
 * pairs. settings() works out each path from the environment or the account, and readGroup() scans
 * a file line by line until the wanted group ends. Nothing is cached, so each call reads the files
 * anew.
 */
#include "platform/cloud/PostgresServiceFile.h"

#include <QFile>
#include <QTextStream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#ifndef QUENZO_PG_SYSCONFDIR
#define QUENZO_PG_SYSCONFDIR "/etc/postgresql-common"
#endif

namespace quenzo {

namespace {

// libpq takes the home folder from the account, not from $HOME.
QString accountHome() {
    // getpwuid_r puts the entry's strings in this buffer, so pw_dir is copied into a QString
    // before the buffer goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user is reported as success with a null result, so both are checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_dir);
}

QString userFile() {
    const QByteArray named = qgetenv("PGSERVICEFILE");
    if (!named.isEmpty()) {
        return QString::fromLocal8Bit(named);
    }
    const QString home = accountHome();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.pg_service.conf");
}

QString systemFile() {
    const QByteArray folder = qgetenv("PGSYSCONFDIR");
    return (folder.isEmpty() ? QStringLiteral(QUENZO_PG_SYSCONFDIR)
                             : QString::fromLocal8Bit(folder)) +
           QStringLiteral("/pg_service.conf");
}

// The settings of `service` in one file: the first group of that name, the first value of each
// setting in it.
std::optional<QHash<QString, QString>> readGroup(const QString& path, const QString& service) {
    QFile file(path);
    // A file that cannot be opened counts as one that does not define the service, and the search
    // goes on.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    QTextStream in(&file);
    std::optional<QHash<QString, QString>> group;
    QString line;
    while (in.readLineInto(&line)) {
        const QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(u'#')) {
            continue;
        }
        if (text.startsWith(u'[')) {
            if (group) {
                break;
            }
            // For `[db]` this takes 2 characters from index 1. A lone `[` fails the first test, so
            // the length is never negative.
            if (text.endsWith(u']') && text.sliced(1, text.size() - 2) == service) {
                group.emplace();
            }
            continue;
        }
        const qsizetype equals = text.indexOf(u'=');
        // Only the first `=` splits: `options=-c a=b` gives `options` and `-c a=b`. A line that
        // starts with `=` has no key and is skipped.
        if (group && equals > 0) {
            const QString key = text.first(equals).trimmed();
            if (!group->contains(key)) {
                group->insert(key, text.sliced(equals + 1).trimmed());
            }
        }
    }
    return group;
}

} // namespace

std::optional<QHash<QString, QString>> PostgresServiceFile::settings(const QString& service) {
    if (service.isEmpty()) {
        return std::nullopt;
    }
    if (auto found = readGroup(userFile(), service)) {
        return found;
    }
    return readGroup(systemFile(), service);
}

} // namespace quenzo
