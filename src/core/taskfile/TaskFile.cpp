#include "taskfile/TaskFile.h"

#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "services/Diagnostics.h"
#include "services/DocumentsFolder.h"
#include "taskfile/TaskFileFormat.h"
#include "taskfile/TaskFileParser.h"
#include "taskfile/TaskFileReader.h"
#include "taskfile/TaskFileWriter.h"
#include "taskfile/UnreadableFileKeeper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quenzo {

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
    const bool dark = manager.inDarkMode();
    invertedColors = dark;
    const TaskFileReadResult file = TaskFileReader::readFromFile(path_);

    bool readable = true;
    switch (file.state) {
    case TaskFileReadResult::State::Missing:
        keep_.reset();
        diag(QStringLiteral("Task File Read: no file ") + path_);
        break;
    case TaskFileReadResult::State::Unreadable:
        readable = false;
        diag(QStringLiteral("Task File Read: cannot read ") + path_ + QStringLiteral(": ") +
             file.error);
        if (const std::optional<QString> kept = keepBeforeWrite()) {
            uiUtil().dialogOK(QStringLiteral("The task file \"%1\" could not be read (%2), so the "
                                             "task list starts empty. The file is left as it is "
                                             "and will not be replaced until it can be kept as "
                                             "\"%3\".")
                                  .arg(path_, file.error, *kept));
        }
        break;
    case TaskFileReadResult::State::Undecodable:
        readable = false;
        diag(QStringLiteral("Task File Read: not UTF-8 ") + path_);
        if (const std::optional<QString> kept = keepBeforeWrite()) {
            uiUtil().dialogOK(QStringLiteral("The task file \"%1\" could not be read: it is not "
                                             "UTF-8 text, so the task list starts empty. The file "
                                             "is left as it is and will be kept as \"%2\" before "
                                             "the tasks are saved.")
                                  .arg(path_, *kept));
        }
        break;
    case TaskFileReadResult::State::Read: {
        const TaskFileParseResult parsed =
            TaskFileParser::splitStringFile(file.text, manager, dark);
        diag(QStringLiteral("Task File Read: records %1 skipped %2")
                 .arg(parsed.added)
                 .arg(parsed.skipped()));
        if (parsed.skipped() == 0) {
            keep_.reset();
            break;
        }
        diag(QStringLiteral("Task File Skipped: fewer than 12 fields %1 unreadable date %2")
                 .arg(parsed.tooFewFields)
                 .arg(parsed.unreadableDate));
        if (const std::optional<QString> kept = keepBeforeWrite()) {
            const QString count =
                parsed.skipped() == 1
                    ? QStringLiteral("1 record of the task file \"%1\" could not be read and was "
                                     "left out.")
                          .arg(path_)
                    : QStringLiteral("%1 records of the task file \"%2\" could not be read and "
                                     "were left out.")
                          .arg(QString::number(parsed.skipped()), path_);
            uiUtil().dialogOK(
                count +
                QStringLiteral(" The original file is kept as \"%1\" before the tasks are saved.")
                    .arg(*kept));
        }
        break;
    }
    }
    manager.backupTasks = manager.tasks;
    return readable;
}

std::optional<QString> TaskFile::keepBeforeWrite() {
    // Read again before any write: the same original is still to be kept and the user knows.
    if (keep_) {
        return std::nullopt;
    }
    keep_ = Keep{UnreadableFileKeeper::keptName(path_, QDateTime::currentDateTime())};
    return keep_->keptPath;
}

bool TaskFile::write(const TaskManager& manager) {
    if (path_.isEmpty()) {
        writeFailed(QStringLiteral("no documents folder was found"));
        return false;
    }
    if (keep_) {
        const QFileInfo original(path_);
        if (original.exists()) {
            QString error;
            if (!UnreadableFileKeeper::keep(path_, keep_->keptPath, &error)) {
                writeFailed(QStringLiteral("the existing file could not be kept as \"%1\" (%2), "
                                           "so it was left as it is")
                                .arg(keep_->keptPath, error));
                return false;
            }
            diag(QStringLiteral("Task File Kept: ") + keep_->keptPath);
        }
        keep_.reset();
    }

    const QList<task>& tasks = manager.fullList();
    const QByteArray bytes = TaskFileWriter::format(tasks, invertedColors);
    QString error;
    if (!TaskFileWriter::saveToFile(path_, bytes, &error)) {
        writeFailed(error);
        return false;
    }
    lastWriteFailed_ = false;
    failureReported_ = false;
    diag(QStringLiteral("Task File Written: records %1 bytes %2")
             .arg(tasks.size())
             .arg(bytes.size()));
    return true;
}

void TaskFile::writeFailed(const QString& reason) {
    lastWriteFailed_ = true;
    diag(QStringLiteral("Task File Write Failed: ") + path_ + QStringLiteral(": ") + reason);
    if (failureReported_) {
        return;
    }
    failureReported_ = true;
    uiUtil().dialogOK(QStringLiteral("The tasks could not be saved to \"%1\": %2. Your changes are "
                                     "kept and saving is tried again with the next change.")
                          .arg(path_, reason));
}

} // namespace quenzo
