/*
 * Cuts the text of a task file at its separators and hands each usable record to the manager as
 * one task. parse gathers views of a record's fields in fields_ and, at the row separator, calls
 * parseRecord, which checks the field count and both dates before it converts anything else, so a
 * refused record adds no task and only raises a counter. The day and text caches last as long as
 * the parser, so pieces given to parse in turn share them.
 */
#include "taskfile/TaskFileParser.h"

#include "model/TaskManager.h"
#include "taskfile/DateText.h"
#include "taskfile/IntegerText.h"
#include "taskfile/NumberText.h"
#include "taskfile/SeparatorSearch.h"
#include "taskfile/TaskFileFormat.h"
#include "taskfile/TaskFileLayout.h"

#include <algorithm>
#include <new>

namespace quenzo {

namespace {

// One slot for each day of 1200 months of 31 days, 37200 in all; short months leave slots unused.
constexpr qsizetype daySlots = 100 * 12 * 31;

// A quick hash of a short text; qHash is built for long ones.
size_t textHash(QStringView text) {
    size_t hash = static_cast<size_t>(text.size());
    for (const QChar c : text) {
        hash = hash * 31 + c.unicode();
    }
    // The slot is taken from the hash modulo 256, its lowest eight bits alone, so higher bits are
    // folded into them.
    return hash ^ (hash >> 17);
}

} // namespace

QString TaskFileParser::SharedTexts::text(QStringView field) {
    if (slots_.empty()) {
        slots_.resize(slotCount);
    }
    const size_t hash = textHash(field);
    for (size_t probe = 0, i = hash % slotCount; probe < slotCount;
         ++probe, i = (i + 1) % slotCount) {
        Slot& slot = slots_[i];
        // Slots are never emptied, so the first unused one on the probe path proves the text is
        // not in the table.
        if (!slot.used) {
            QString made = field.toString();
            // Stopping at 192 of 256 slots keeps some unused, so a search for an unknown text can
            // end early; later new texts get a copy of their own.
            if (used_ < maxUsed) {
                slot = Slot{hash, true, made};
                ++used_;
            }
            return made;
        }
        if (slot.hash == hash && QStringView(slot.text) == field) {
            return slot.text;
        }
    }
    return field.toString();
}

TaskFileParser::TaskFileParser(TaskManager& manager, bool dark)
    : manager_(manager)
    , dark_(dark) {}

void TaskFileParser::reserve(qsizetype records) {
    QList<task>& list = manager_.fullList();
    try {
        list.reserve(list.size() + records);
    } catch (const std::bad_alloc&) {
        // Only room made ahead: the list still grows as records are added.
    }
}

void TaskFileParser::parse(QStringView text) {
    const char16_t* const chars = text.utf16();
    constexpr char16_t field = TaskFileFormat::separatorFieldsFile.unicode();
    constexpr char16_t row = TaskFileFormat::separatorRowsFile.unicode();
    qsizetype from = 0;
    fields_.clear();
    SeparatorSearch::forEach(chars, text.size(), field, row, [&](qsizetype at) {
        // Two separators in a row give an empty field, which keeps the later fields at their
        // index. The views point into the caller's text, which must stay unchanged during the
        // call.
        fields_.append(QStringView(chars + from, at - from));
        from = at + 1;
        if (chars[at] == row) {
            parseRecord();
            fields_.clear();
        }
    });
    // What follows the last "^" is no record.
    fields_.clear();
}

TaskFileParseResult TaskFileParser::splitStringFile(QStringView joinedStr, TaskManager& manager,
                                                    bool dark) {
    TaskFileParser parser(manager, dark);
    // A usable record has at least eleven "|" besides its "^".
    parser.reserve(std::min(joinedStr.count(TaskFileFormat::separatorRowsFile),
                            joinedStr.count(TaskFileFormat::separatorFieldsFile) / 11));
    parser.parse(joinedStr);
    return parser.result_;
}

const QDateTime* TaskFileParser::dayStart(QStringView text) {
    const std::optional<DateText::Parts> parts = DateText::parseParts(text);
    // Checked before the index is worked out, since month 13 or day 32 would land in another day's
    // slot.
    if (!parts || parts->month < 1 || parts->month > 12 || parts->day < 1 || parts->day > 31) {
        return nullptr;
    }
    if (dayStarts_.empty()) {
        dayStarts_.resize(daySlots);
    }
    // For 15 March 2024 this is (24 * 12 + 2) * 31 + 14 = 9004.
    DayStart& slot =
        dayStarts_[((parts->year - 2000) * 12 + parts->month - 1) * 31 + parts->day - 1];
    if (!slot.known) {
        const QDate day(parts->year, parts->month, parts->day);
        // 30 February passes the range check above but is refused here, and its slot stays
        // unknown.
        if (!day.isValid()) {
            return nullptr;
        }
        slot.start = day.startOfDay();
        slot.known = true;
    }
    // The table is sized once and not resized after, so the first pointer stays good while
    // parseRecord asks for the second date.
    return &slot.start;
}

void TaskFileParser::parseRecord() {
    const qsizetype n = fields_.size();
    if (n < TaskFileFormat::minimumFields) {
        ++result_.tooFewFields;
        return;
    }
    const QDateTime* const date = dayStart(fields_[0]);
    const QDateTime* const due = dayStart(fields_[7]);
    if (!date || !due) {
        ++result_.unreadableDate;
        return;
    }

    const auto component = [this](int index) {
        return NumberText::parse(fields_[index]).value_or(1.0);
    };
    const TaskColor color =
        TaskColor::held(component(3), component(4), component(5), component(6), dark_);

    const TaskFileLayout layout = TaskFileLayout::forFieldCount(n);
    // A time the record lacks, or that does not parse, is the current default time.
    const auto time = [&](int index, qint64 fallback) {
        if (!layout.times || index >= n) {
            return fallback;
        }
        return IntegerText::parse(fields_[index]).value_or(fallback);
    };
    const qint64 startHour = time(14, manager_.defaultStartHour);
    const qint64 startMin = time(15, manager_.defaultStartMin);
    const qint64 endHour = time(16, manager_.defaultEndHour);
    const qint64 endMin = time(17, manager_.defaultEndMin);

    const QString key = layout.key ? fields_[12].toString() : QString();
    // An empty key field counts the same as a layout that has no key.
    if (key.isEmpty()) {
        ++result_.newKeys;
    }
    manager_.addTask(key, *date, fields_[1].toString(), fields_[2].toString(), color, *due,
                     IntegerText::parse(fields_[8]).value_or(0),
                     IntegerText::parse(fields_[9]).value_or(0), statusNames_.text(fields_[10]),
                     priorityNames_.text(fields_[11]), layout.hidden && fields_[13] == u"true",
                     startHour, startMin, endHour, endMin,
                     layout.people ? clients_.text(fields_[18]) : QString(),
                     layout.people ? teamMembers_.text(fields_[19]) : QString());
    ++result_.added;
}

} // namespace quenzo
