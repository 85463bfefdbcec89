#pragma once

#include <QDateTime>
#include <QHash>
#include <QStringView>
#include <QVarLengthArray>

namespace quenzo {

class TaskManager;

// What a parse found: the records added and those that could not be used.
struct TaskFileParseResult {
    qsizetype added = 0;
    qsizetype tooFewFields = 0;
    qsizetype unreadableDate = 0;

    qsizetype skipped() const { return tooFewFields + unreadableDate; }
};

// Turns the text of a task file into tasks. Every piece before a "^" is a record; the piece after
// the last "^" is not read. A record of fewer than 12 fields, or whose start or due date does not
// parse, is skipped; an unparsable colour part reads as 1.0, status or priority as 0, a time as
// the default time. Nothing in the text can make it fail.
class TaskFileParser {
public:
    // Adds every usable record through manager.addTask, in file order, so that the records'
    // times become the default times. Colours are held inverted when `dark`.
    static TaskFileParseResult splitStringFile(QStringView joinedStr, TaskManager& manager,
                                               bool dark);

private:
    TaskFileParser(TaskManager& manager, bool dark)
        : manager_(manager)
        , dark_(dark) {}

    void parseRecord(QStringView record);
    // The start of the local day a date text names; invalid when it names none.
    QDateTime dayStart(QStringView text);

    TaskManager& manager_;
    const bool dark_;
    TaskFileParseResult result_;
    QVarLengthArray<QStringView, 24> fields_;
    // Many records share a day, and finding the start of a local day is not cheap.
    QHash<qint64, QDateTime> dayStarts_;
};

} // namespace quenzo
