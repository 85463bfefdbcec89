#pragma once

#include "TestServer.h"
#include "platform/cloud/PostgresCloudDatabase.h"
#include "platform/cloud/SqliteCloudDatabase.h"

#include <QTemporaryDir>
#include <memory>

namespace quenzo::test {

// The stores that keep the cloud database's contract, each on a backing of its own for one test;
// open() may be called again for a store on the same backing.
struct SqliteBackend {
    using Store = SqliteCloudDatabase;
    QTemporaryDir dir;

    const char* skipReason() const { return nullptr; }
    std::unique_ptr<Store> open() const {
        return std::make_unique<Store>(dir.filePath(QStringLiteral("cloud.sqlite")));
    }
};

struct PostgresBackend {
    using Store = PostgresCloudDatabase;
    std::optional<TestServer> server = TestServer::main();
    std::unique_ptr<TestDatabase> database =
        server ? std::make_unique<TestDatabase>(*server) : nullptr;

    const char* skipReason() const { return server ? nullptr : TestServer::skipReason; }
    std::unique_ptr<Store> open() const {
        return std::make_unique<Store>(database->connectionString(server->user));
    }
};

struct BackendNames {
    template <typename Backend> static std::string GetName(int) {
        return std::is_same_v<Backend, SqliteBackend> ? "SQLite" : "PostgreSQL";
    }
};

} // namespace quenzo::test
