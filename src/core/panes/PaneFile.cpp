/*
 * Reads and replaces one pane's file whole, setting aside content that could not be used before it
 * is overwritten. read() and unreadable() record the file's state in `keeper_`, and save()
 * consults the same keeper before FileReplacement writes the new bytes. The outcome of the last
 * read therefore affects what the next save does.
 */
#include "panes/PaneFile.h"

#include "files/FileReplacement.h"
#include "model/UIUtil.h"
#include "services/Diagnostics.h"

#include <QFile>
#include <QFileInfo>

namespace quenzo {

PaneFile::PaneFile(std::function<QString()> locate, QString noun)
    : locate_(std::move(locate))
    , noun_(std::move(noun)) {}

PaneFile::ReadResult PaneFile::read() {
    ReadResult result;
    result.path = locate_();
    if (result.path.isEmpty()) {
        result.state = ReadState::NoFolder;
        return result;
    }
    QFile file(result.path);
    // A link to nothing is no file either: a save creates the file it points to.
    if (!QFileInfo::exists(result.path)) {
        // There is no file to keep, so a mark left by an earlier read is dropped.
        keeper_.clear();
        result.state = ReadState::Missing;
        return result;
    }
    if (QFileInfo(result.path).isDir()) {
        result.state = ReadState::Unreadable;
        unreadable(result.path, QStringLiteral("it is a folder"));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.state = ReadState::Unreadable;
        unreadable(result.path, file.errorString());
        return result;
    }
    result.bytes = file.readAll();
    // readAll() has no failure result of its own, so the error is asked for separately. The bytes
    // are cleared so that a caller cannot take a part for the whole.
    if (file.error() != QFileDevice::NoError) {
        result.bytes.clear();
        result.state = ReadState::Unreadable;
        unreadable(result.path, file.errorString());
        return result;
    }
    result.state = ReadState::Read;
    return result;
}

void PaneFile::unreadable(const QString& path, const QString& why) {
    diag(QStringLiteral("Pane File Unreadable: ") + path + QStringLiteral(": ") + why);
    // The diagnostic above is written each time, the dialog shown only when the keeper returns a
    // name.
    if (const std::optional<QString> kept = keeper_.markUnreadable(path)) {
        uiUtil().dialogOK(QStringLiteral("The %1 \"%2\" could not be read (%3). It is left as it "
                                         "is and will be kept as \"%4\" before it is replaced.")
                              .arg(noun_, path, why, *kept));
    }
}

bool PaneFile::save(QByteArrayView bytes, QString* error) {
    const QString path = locate_();
    if (path.isEmpty()) {
        *error = QStringLiteral("no documents folder was found");
        return false;
    }
    QString keepError;
    QString kept;
    // Must come before the replacement, which would destroy the old content. A failure here ends
    // the save with nothing written.
    if (!keeper_.keepBeforeReplacing(path, &keepError, &kept)) {
        *error = QStringLiteral("the existing file \"%1\" could not be kept as \"%2\" (%3), so "
                                "it was left as it is")
                     .arg(path, kept, keepError);
        return false;
    }
    if (!kept.isEmpty()) {
        diag(QStringLiteral("Pane File Kept: ") + kept);
    }
    return FileReplacement::replace(path, bytes, error);
}

} // namespace quenzo
