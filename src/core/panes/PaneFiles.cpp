/*
 * Joins fixed file names to the documents folder, which is asked for at each call.
 */
#include "panes/PaneFiles.h"

#include "services/DocumentsFolder.h"

namespace quenzo {

namespace {

QString inDocuments(const QString& name) {
    const QString folder = documentsFolder();
    // Without this test an empty folder would give "/quvixnotes.txt", a path in the root.
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

} // namespace

QString notesFilePath() {
    return inDocuments(QStringLiteral("quvixnotes.txt"));
}

QString whiteboardFilePath() {
    return inDocuments(QStringLiteral("quvixlistwhiteboard.png"));
}

} // namespace quenzo
