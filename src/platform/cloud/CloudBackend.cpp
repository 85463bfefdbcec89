/*
 * Picks the server or the embedded store once, at opening, and pairs the chosen database with a
 * function that stops its worker.
 */
#include "platform/cloud/CloudBackend.h"

#include "platform/cloud/PostgresCloudDatabase.h"
#include "platform/cloud/PostgresServiceFile.h"
#include "platform/cloud/SqliteCloudDatabase.h"
#include "services/Diagnostics.h"

namespace quenzo {

CloudBackend CloudBackend::open(const QString& dataFolder) {
    const QString& service = PostgresCloudDatabase::serviceName;
    if (PostgresServiceFile::defines(service)) {
        diag(QStringLiteral("Cloud Store: server of the service ") + service);
        auto server = std::make_unique<PostgresCloudDatabase>(QStringLiteral("service=") + service);
        // Taken before the move empties the owner. The returned function keeps this raw pointer,
        // so it must not be called once the database is destroyed.
        PostgresCloudDatabase* stop = server.get();
        return {std::move(server), [stop] { stop->shutdown(); }};
    }
    auto embedded = std::make_unique<SqliteCloudDatabase>(
        dataFolder.isEmpty() ? QString() : dataFolder + u'/' + SqliteCloudDatabase::fileName);
    SqliteCloudDatabase* stop = embedded.get();
    return {std::move(embedded), [stop] { stop->shutdown(); }};
}

} // namespace quenzo
