/*
 * Loads the task list from its file and saves it back without losing an original that could not be
 * fully used. Reading streams blocks through the decoder into the parser, which fills the
 * manager's list, and undoes that when the file fails part way. A read that leaves something out
 * sets keptPath_, and the next write must put the original aside under that name before it saves.
 * The colour flag set by a read is what the next write uses to store the colours.
 */
#include "taskfile/TaskFile.h"

#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "services/Diagnostics.h"
#include "services/DocumentsFolder.h"
#include "taskfile/TaskFileDecoder.h"
#include "taskfile/TaskFileFormat.h"
#include "taskfile/TaskFileParser.h"
#include "taskfile/TaskFileReader.h"
#include "taskfile/TaskFileWriter.h"
#include "taskfile/UnreadableFileKeeper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace quenzo {

namespace {

// Whether bytes hold only blanks and line breaks (after the file's byte-order mark when they
// start the file).
bool isBlank(QByteArrayView bytes, bool startOfFile) {
    // The last block never reaches the decoder, which drops the mark elsewhere, so a file holding
    // nothing but the mark would otherwise count as a cut-off record.
    if (startOfFile && bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

// Empty when the system names no documents folder; write() then reports a failure instead of
// saving.
QString TaskFile::defaultPath() {
    QString folder = documentsFolder();
    if (folder.isEmpty()) {
        // It could not be made now; the writer tries again and reports it when it fails.
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (folder.isEmpty()) {
        return {};
    }
    return folder + QLatin1Char('/') + TaskFileFormat::fileName;
}

TaskFile::TaskFile(QString path)
    : path_(std::move(path)) {}

bool TaskFile::read(TaskManager& manager) {
    // Asked once and used for both the flag and the parser, so the records and the flag cannot
    // disagree if the appearance changes during the read.
    const bool dark = manager.inDarkMode();
    invertedColors = dark;
    lastReadMadeKeys_ = false;
    TaskFileReader reader(path_);
    bool readable = true;
    switch (reader.open()) {
    case TaskFileReader::State::Missing:
        // With no file there is no original left to keep, so a name noted by an earlier read is
        // dropped.
        keptPath_.reset();
        diag(QStringLiteral("Task File Read: no file ") + path_);
        break;
    case TaskFileReader::State::Unreadable:
        readable = false;
        unreadable(reader.error());
        break;
    case TaskFileReader::State::Open:
        readable = parse(reader, manager, dark);
        break;
    }
    // During a search the records went to the full list, which must not become the hits.
    if (!manager.isSearching()) {
        // Also runs after a failed read, when the list is back to what it held before.
        manager.backupTasks = manager.tasks;
    }
    return readable;
}

// Logs every time but opens the dialog only when keepBeforeWrite() gives a name, so reading the
// same bad file again stays quiet.
void TaskFile::unreadable(const QString& why) {
    diag(QStringLiteral("Task File Read: cannot read ") + path_ + QStringLiteral(": ") + why);
    if (const std::optional<QString> kept = keepBeforeWrite()) {
        uiUtil().dialogOK(QStringLiteral("The task file \"%1\" could not be read (%2), so the "
                                         "task list starts empty. The file is left as it is and "
                                         "will not be replaced until it can be kept as \"%3\".")
                              .arg(path_, why, *kept));
    }
}

bool TaskFile::parse(TaskFileReader& reader, TaskManager& manager, bool dark) {
    // Records are added as the file is read; should it turn out unreadable or not UTF-8 text
    // further on, they are taken back.
    QList<task>& list = manager.fullList();
    // Records already in the list stay in front: with 3 there and 5 added before a failure,
    // erasing from index 3 leaves the first 3.
    const qsizetype before = list.size();
    const qint64 defaults[] = {manager.defaultStartHour, manager.defaultStartMin,
                               manager.defaultEndHour, manager.defaultEndMin};
    // Adding records also moves the default times, so these are restored together with the list;
    // otherwise a rejected file would still decide the times of new tasks.
    const auto takeBack = [&] {
        list.erase(list.begin() + before, list.end());
        manager.defaultStartHour = defaults[0];
        manager.defaultStartMin = defaults[1];
        manager.defaultEndHour = defaults[2];
        manager.defaultEndMin = defaults[3];
    };

    TaskFileParser parser(manager, dark);
    const qsizetype records = reader.countRecords();
    // Nothing has been added yet, so there is nothing to take back.
    if (records < 0) {
        unreadable(reader.error());
        return false;
    }
    parser.reserve(records);
    TaskFileDecoder decoder;
    QByteArrayView block;
    QStringView text;
    bool decodable = true;
    bool firstBlock = true;
    while (reader.next(block)) {
        if (!block.endsWith('^')) {
            // The last block holds what follows the last "^": never decoded, and anything but
            // blanks there is a record cut off.
            if (!isBlank(block, firstBlock)) {
                parser.skipUnfinished();
            }
            break;
        }
        // Cleared only after a block ending in "^", so isBlank() looks for the byte-order mark
        // only when the file holds no complete record.
        firstBlock = false;
        decodable = decoder.decode(block, text);
        if (!decodable) {
            break;
        }
        parser.parse(text);
    }
    // The loop ends the same way at the end of the file and on a read error; only failed() tells
    // them apart. Without this check a half-read list would pass as complete and the next write
    // would shorten the file.
    if (reader.failed()) {
        takeBack();
        unreadable(reader.error());
        return false;
    }
    if (!decodable) {
        takeBack();
        diag(QStringLiteral("Task File Read: not UTF-8 ") + path_);
        if (const std::optional<QString> kept = keepBeforeWrite()) {
            uiUtil().dialogOK(QStringLiteral("The task file \"%1\" could not be read: it is not "
                                             "UTF-8 text, so the task list starts empty. The file "
                                             "is left as it is and will be kept as \"%2\" before "
                                             "the tasks are saved.")
                                  .arg(path_, *kept));
        }
        return false;
    }

    const TaskFileParseResult& parsed = parser.result();
    // Set only once the records are there to stay; after a failed read it remains false, as read()
    // left it.
    lastReadMadeKeys_ = parsed.newKeys > 0;
    diag(QStringLiteral("Task File Read: records %1 skipped %2")
             .arg(parsed.added)
             .arg(parsed.skipped()));
    // A file read without loss needs no keeping, even if an earlier read of it had noted a name.
    if (parsed.skipped() == 0) {
        keptPath_.reset();
        return true;
    }
    diag(QStringLiteral(
             "Task File Skipped: fewer than 12 fields %1 unreadable date %2 unfinished %3")
             .arg(parsed.tooFewFields)
             .arg(parsed.unreadableDate)
             .arg(parsed.unfinished));
    // Skipped records do not make the read fail: the usable ones stay in the list, and the result
    // is true even when all were skipped.
    if (const std::optional<QString> kept = keepBeforeWrite()) {
        const QString count =
            parsed.skipped() == 1
                ? QStringLiteral("1 record of the task file \"%1\" could not be read and was "
                                 "left out.")
                      .arg(path_)
                : QStringLiteral("%1 records of the task file \"%2\" could not be read and were "
                                 "left out.")
                      .arg(QString::number(parsed.skipped()), path_);
        // The name is filled into the second sentence alone, before joining, so a "%1" inside the
        // path is not taken for a placeholder.
        uiUtil().dialogOK(
            count +
            QStringLiteral(" The original file is kept as \"%1\" before the tasks are saved.")
                .arg(*kept));
    }
    return true;
}

std::optional<QString> TaskFile::keepBeforeWrite() {
    // Read again before any write: the same original is still to be kept and the user knows.
    if (keptPath_) {
        return std::nullopt;
    }
    // The time is fixed here, not at the write, so the file is kept under the very name the user
    // was told.
    keptPath_ = UnreadableFileKeeper::keptName(path_, QDateTime::currentDateTime());
    return keptPath_;
}

bool TaskFile::write(const TaskManager& manager) {
    if (path_.isEmpty()) {
        writeFailed(QStringLiteral("no documents folder was found"));
        return false;
    }
    if (keptPath_) {
        const QFileInfo original(path_);
        // If the original has gone since the read, there is nothing to keep and saving goes ahead.
        if (original.exists()) {
            QString error;
            if (!UnreadableFileKeeper::keep(path_, *keptPath_, &error)) {
                writeFailed(QStringLiteral("the existing file could not be kept as \"%1\" (%2), "
                                           "so it was left as it is")
                                .arg(*keptPath_, error));
                // keptPath_ stays set, so the next write tries to keep the original again before
                // replacing it.
                return false;
            }
            diag(QStringLiteral("Task File Kept: ") + *keptPath_);
        }
        // Dropped before saving: if the save below fails, the next write does not try to keep the
        // original a second time.
        keptPath_.reset();
    }

    const QList<task>& tasks = manager.fullList();
    QString error;
    qint64 written = 0;
    if (!TaskFileWriter::saveToFile(path_, tasks, invertedColors, &error, &written)) {
        writeFailed(error);
        return false;
    }
    lastWriteFailed_ = false;
    // A success makes the next failure show a dialog again.
    failureReported_ = false;
    diag(QStringLiteral("Task File Written: records %1 bytes %2").arg(tasks.size()).arg(written));
    return true;
}

void TaskFile::writeFailed(const QString& reason) {
    lastWriteFailed_ = true;
    diag(QStringLiteral("Task File Write Failed: ") + path_ + QStringLiteral(": ") + reason);
    if (failureReported_) {
        return;
    }
    // Set before the dialog opens, so a write that fails while it is showing does not open
    // another.
    failureReported_ = true;
    uiUtil().dialogOK(QStringLiteral("The tasks could not be saved to \"%1\": %2. Your changes are "
                                     "kept and saving is tried again with the next change.")
                          .arg(path_, reason));
}

} // namespace quenzo
