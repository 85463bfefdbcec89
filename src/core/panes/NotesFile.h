#pragma once

#include "panes/PaneFile.h"
#include "panes/PaneFiles.h"

#include <QString>
#include <optional>

namespace quenzo {

// The notes file "quvixnotes.txt": the whole notes text as UTF-8, nothing before or after it.
// A file that is not UTF-8 text is kept beside before the first save replaces it (PaneFile).
class NotesFile {
public:
    explicit NotesFile(std::function<QString()> locate = notesFilePath);

    // The whole text, or nothing when there is no file, no documents folder, or the file cannot
    // be read as UTF-8 (the user is then told once).
    std::optional<QString> read();

    // Writes the text of a text view as the view holds it (QTextDocument::toRawText()): each
    // paragraph break U+2029 becomes "\n", every other character stays as typed. False when
    // the write failed; `error` says why.
    bool save(const QString& rawText, QString* error);

    // The file's text for a text view's raw text.
    static QString fileText(const QString& rawText);

private:
    PaneFile file_;
};

} // namespace quenzo
