#include "services/DocumentsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace quenzo {

namespace {
QString ensured(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path)) {
        return {};
    }
    return path;
}
} // namespace

QString documentsFolder() {
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString applicationDataFolder() {
    // The organisation and application are fixed, so the folder does not depend on whether a
    // QCoreApplication has set its names yet.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        return {};
    }
    return ensured(base + QStringLiteral("/Quenzo"));
}

} // namespace quenzo
