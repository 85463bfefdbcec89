#pragma once

#include "services/CloudDatabase.h"

#include <functional>
#include <memory>

namespace quenzo {

// The cloud database the application runs with: the server of libpq's connection service
// "quenzo" when a service file defines it, else the embedded store in the data folder.
struct CloudBackend {
    std::unique_ptr<CloudDatabase> database;
    // Stops the database's worker; call once nothing hands answers on any more.
    std::function<void()> shutdown;

    static CloudBackend open(const QString& dataFolder);
};

} // namespace quenzo
