#pragma once

#include "services/DocumentsFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace quenzo::test {

inline QString inDocuments(const QString& name) {
    return documentsFolder() + QLatin1Char('/') + name;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

// The file's bytes; a null array when it cannot be read.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    return bytes.isNull() ? QByteArray("") : bytes;
}

// The copies kept beside `name` in the documents folder.
inline QStringList keptCopies(const QString& name) {
    return QDir(documentsFolder()).entryList({name + QStringLiteral(".unreadable-*")});
}

} // namespace quenzo::test
