#pragma once

#include "services/DocumentsFolder.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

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

// A press, moves with the left button held, and the release on `widget`, as the pointer gives.
inline void drag(QWidget* widget, const QList<QPoint>& points) {
    const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
    for (const QPoint& p : points.mid(1)) {
        send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
}

} // namespace quenzo::test
