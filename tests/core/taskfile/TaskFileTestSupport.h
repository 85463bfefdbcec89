/*
 * Gives the task file tests failure output they can read and small helpers for files and days. The
 * PrintTo overloads stand outside the namespace because GoogleTest finds them by
 * argument-dependent lookup on Qt's global types. The byte helpers are stateless: each opens its
 * file and closes it when the QFile goes out of scope.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for the Qt values these tests compare.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QDateTime& dateTime, std::ostream* os) {
    *os << dateTime.toString(Qt::ISODateWithMs).toStdString();
}

namespace quenzo::test {

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A failed open returns a marker holding the path, so a comparison with expected bytes fails
    // visibly instead of looking like an empty file.
    if (!file.open(QIODevice::ReadOnly)) {
        return "<cannot open " + path.toUtf8() + ">";
    }
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

inline QByteArray fixtureBytes(const QString& name) {
    return fileBytes(QString::fromLocal8Bit(qgetenv("QUENZO_FIXTURES")) +
                     QStringLiteral("/taskfile/") + name);
}

// The names of the copies kept beside `path`.
inline QStringList keptCopies(const QString& path) {
    const QFileInfo info(path);
    // Hidden files are included because the copy of a dot file is hidden too.
    return info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")},
                                QDir::Files | QDir::Hidden, QDir::Name);
}

inline QDateTime localDayStart(int year, int month, int day) {
    // startOfDay also copes with days on which a clock change skips midnight.
    return QDate(year, month, day).startOfDay();
}

} // namespace quenzo::test
