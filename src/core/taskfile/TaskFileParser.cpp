#include "taskfile/TaskFileParser.h"

#include "model/TaskManager.h"
#include "taskfile/DateText.h"
#include "taskfile/IntegerText.h"
#include "taskfile/NumberText.h"
#include "taskfile/TaskFileFormat.h"
#include "taskfile/TaskFileLayout.h"

namespace quenzo {

TaskFileParseResult TaskFileParser::splitStringFile(QStringView joinedStr, TaskManager& manager,
                                                    bool dark) {
    TaskFileParser parser(manager, dark);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = joinedStr.indexOf(TaskFileFormat::separatorRowsFile, start);
        if (end < 0) {
            break;
        }
        parser.parseRecord(joinedStr.sliced(start, end - start));
        start = end + 1;
    }
    return parser.result_;
}

QDateTime TaskFileParser::dayStart(QStringView text) {
    const std::optional<QDate> day = DateText::parse(text);
    if (!day) {
        return {};
    }
    const qint64 julianDay = day->toJulianDay();
    auto it = dayStarts_.constFind(julianDay);
    if (it == dayStarts_.constEnd()) {
        it = dayStarts_.insert(julianDay, day->startOfDay());
    }
    return *it;
}

void TaskFileParser::parseRecord(QStringView record) {
    fields_.clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = record.indexOf(TaskFileFormat::separatorFieldsFile, start);
        if (end < 0) {
            fields_.append(record.sliced(start));
            break;
        }
        fields_.append(record.sliced(start, end - start));
        start = end + 1;
    }
    const qsizetype n = fields_.size();
    if (n < TaskFileFormat::minimumFields) {
        ++result_.tooFewFields;
        return;
    }
    const QDateTime date = dayStart(fields_[0]);
    const QDateTime due = dayStart(fields_[7]);
    if (!date.isValid() || !due.isValid()) {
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

    manager_.addTask(layout.key ? fields_[12].toString() : QString(), date, fields_[1].toString(),
                     fields_[2].toString(), color, due, IntegerText::parse(fields_[8]).value_or(0),
                     IntegerText::parse(fields_[9]).value_or(0), fields_[10].toString(),
                     fields_[11].toString(), layout.hidden && fields_[13] == u"true", startHour,
                     startMin, endHour, endMin, layout.people ? fields_[18].toString() : QString(),
                     layout.people ? fields_[19].toString() : QString());
    ++result_.added;
}

} // namespace quenzo
