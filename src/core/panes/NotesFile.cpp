/*
 * Converts the notes text to UTF-8 bytes and back, leaving the file handling to PaneFile.
 */
#include "panes/NotesFile.h"

#include <QStringDecoder>

namespace quenzo {

NotesFile::NotesFile(std::function<QString()> locate)
    : file_(std::move(locate), QStringLiteral("notes file")) {}

std::optional<QString> NotesFile::read() {
    const PaneFile::ReadResult result = file_.read();
    if (result.state != PaneFile::ReadState::Read) {
        return std::nullopt;
    }
    // A byte-order mark stays part of the text, so the file is written back as it was.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(result.bytes);
    // Text with decoding errors is dropped whole, so a damaged version is never shown and then
    // saved. Marking the file makes the next save keep the original bytes.
    if (decoder.hasError()) {
        file_.unreadable(result.path, QStringLiteral("it is not UTF-8 text"));
        return std::nullopt;
    }
    return text;
}

bool NotesFile::save(const QString& rawText, QString* error) {
    return file_.save(fileText(rawText).toUtf8(), error);
}

QString NotesFile::fileText(const QString& rawText) {
    QString text = rawText;
    // "a", U+2029, "b" becomes "a\nb".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace quenzo
