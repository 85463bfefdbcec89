#pragma once

#include <QString>
#include <optional>

namespace quenzo {

class TaskManager;
class TaskFileReader;

// The task file "quvixlist.txt": one record per task, rewritten whole after every change.
//
// Colours: while the appearance is dark the colours held in the task lists are inverted, and the
// file always holds the light-appearance values. A read holds them for the appearance it reads
// in and remembers that in `invertedColors`; a write stores them back by that flag and leaves it
// as it is, since writing changes no held colour.
//
// A file that exists but cannot be decoded, or whose records could not all be used, is kept
// beside as "<name>.unreadable-<yyyyMMdd-HHmmss>" before the first write replaces it, and the
// user is told once. If it cannot be kept (it cannot even be read), the writer refuses to replace
// it. A failed write is reported once; the next one is reported only after a write succeeded.
class TaskFile {
public:
    // The file in the user's documents folder, which is made when missing.
    static QString defaultPath();

    explicit TaskFile(QString path = defaultPath());

    const QString& path() const { return path_; }

    // Adds every usable record through manager.addTask, so that the records' times become the
    // default times, then makes manager.backupTasks a copy of manager.tasks (during a search,
    // when the records go to the full list, it leaves both lists as they are). Colours are held
    // for the appearance of the moment, which heldColorsInverted() then tells. A missing file is
    // an empty list. False when the file exists but none of it could be read (it cannot be
    // opened or is not UTF-8 text); the user is told once.
    bool read(TaskManager& manager);

    // Rewrites the file whole from manager.fullList(). False on failure (also when the folder
    // cannot be made, or when an unreadable file could not be kept first).
    bool write(const TaskManager& manager);

    // Whether the last read gave any record a new key (it had none): only a write keeps it.
    bool lastReadMadeKeys() const { return lastReadMadeKeys_; }

    bool heldColorsInverted() const { return invertedColors; }
    // For whoever inverts the held colours in memory without reading the file again.
    void setHeldColorsInverted(bool inverted) { invertedColors = inverted; }

    bool lastWriteFailed() const { return lastWriteFailed_; }

private:
    // Notes that the original must be kept before the next write. The name it will be kept as
    // when the user is still to be told; empty when an earlier read noted it already.
    std::optional<QString> keepBeforeWrite();
    // Adds the records of the open file; false, with nothing added, when it turns out
    // unreadable or not UTF-8 text.
    bool parse(TaskFileReader& reader, TaskManager& manager, bool dark);
    void unreadable(const QString& why);
    void writeFailed(const QString& reason);

    QString path_;
    bool invertedColors = false;
    bool lastWriteFailed_ = false;
    bool lastReadMadeKeys_ = false;
    bool failureReported_ = false;
    // Where an original that could not be wholly read is to be kept before the next write.
    std::optional<QString> keptPath_;
};

} // namespace quenzo
