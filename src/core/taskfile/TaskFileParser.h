#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <vector>

namespace quenzo {

class TaskManager;

// What a parse found: the records added and those that could not be used.
struct TaskFileParseResult {
    qsizetype added = 0;
    qsizetype tooFewFields = 0;
    qsizetype unreadableDate = 0;
    // Text after the last "^": a record cut off before its end.
    qsizetype unfinished = 0;
    // Records added without a key, which were given a new one.
    qsizetype newKeys = 0;

    qsizetype skipped() const { return tooFewFields + unreadableDate + unfinished; }
};

// Turns the text of a task file into tasks, adding each record through manager.addTask in file
// order, so that the records' times become the default times. Every piece of text before a "^"
// is a record; what follows the last "^" is not read. A record of fewer than 12 fields, or whose
// start or due date does not parse, is skipped; an unparsable colour part reads as 1.0, status or
// priority as 0, a time as the default time. Nothing in the text can make it fail.
class TaskFileParser {
public:
    // Colours are held inverted when `dark`.
    TaskFileParser(TaskManager& manager, bool dark);

    // Makes room in the full list for this many more tasks.
    void reserve(qsizetype records);

    // Parses the records of `text`, which holds whole records (the text may be given in pieces,
    // each cut just after a "^").
    void parse(QStringView text);

    const TaskFileParseResult& result() const { return result_; }

    // Counts the text after the last "^", which is not parsed, as a skipped record.
    void skipUnfinished() { ++result_.unfinished; }

    // The whole text at once.
    static TaskFileParseResult splitStringFile(QStringView joinedStr, TaskManager& manager,
                                               bool dark);

private:
    // Texts that many records repeat (status and priority names, clients, team members) share
    // one string instead of each holding a copy: a small open-addressing table of the first
    // distinct texts seen.
    class SharedTexts {
    public:
        QString text(QStringView field);

    private:
        struct Slot {
            size_t hash = 0;
            bool used = false;
            QString text;
        };
        static constexpr size_t slotCount = 256;
        static constexpr size_t maxUsed = 192;
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    // The record whose fields are in fields_.
    void parseRecord();
    // The start of the local day a date text names; null when it names none.
    const QDateTime* dayStart(QStringView text);

    TaskManager& manager_;
    const bool dark_;
    TaskFileParseResult result_;
    QVarLengthArray<QStringView, 24> fields_;
    // Finding the start of a local day is not cheap and many records share a day: one slot for
    // each month and day of the hundred years a date text can name.
    struct DayStart {
        QDateTime start;
        bool known = false;
    };
    std::vector<DayStart> dayStarts_;
    SharedTexts statusNames_;
    SharedTexts priorityNames_;
    SharedTexts clients_;
    SharedTexts teamMembers_;
};

} // namespace quenzo
