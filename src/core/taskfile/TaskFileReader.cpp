/*
 * Reads a task file into one string, or reports which step stopped it: finding, opening, reading
 * or decoding; the text is filled only when all succeed.
 */
#include "taskfile/TaskFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quenzo {

namespace {

TaskFileReadResult unreadable(const QString& path, const QFile& file) {
    const QString why =
        QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : file.errorString();
    return {TaskFileReadResult::State::Unreadable, QString(), why};
}

} // namespace

TaskFileReadResult TaskFileReader::readFromFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable(path, file);
    }
    const QByteArray bytes = file.readAll();
    // readAll gives back what it got before an error, so only this check tells a partial read from
    // a whole one.
    if (file.error() != QFileDevice::NoError) {
        return unreadable(path, file);
    }
    // Stateless makes a sequence cut off at the end an error now, instead of holding it back for
    // more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return {TaskFileReadResult::State::Undecodable, QString(),
                QStringLiteral("it is not UTF-8 text")};
    }
    return {TaskFileReadResult::State::Read, std::move(text), QString()};
}

} // namespace quenzo
