#pragma once

#include <QString>

namespace quenzo {

// The user's documents folder, created when missing. Empty when it cannot be made.
QString documentsFolder();

// The application's data folder (stores of the directory and the cloud), created when missing.
QString applicationDataFolder();

} // namespace quenzo
