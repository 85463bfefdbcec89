#pragma once

#include "model/task.h"
#include "services/CloudDatabase.h"

#include <optional>

namespace quenzo::cloud {

// A task's copy in the private cloud database: one record of type "Task", found by its field
// "key". Colours are stored as light-appearance values.
inline const QString taskRecordType = QStringLiteral("Task");

namespace field {
inline const QString key = QStringLiteral("key");
inline const QString date = QStringLiteral("date");
inline const QString name = QStringLiteral("name");
inline const QString desc = QStringLiteral("desc");
inline const QString due = QStringLiteral("due");
inline const QString status = QStringLiteral("status");
inline const QString statusName = QStringLiteral("statusName");
inline const QString priority = QStringLiteral("priority");
inline const QString priorityName = QStringLiteral("priorityName");
inline const QString hidden = QStringLiteral("hidden");
inline const QString startHour = QStringLiteral("startHour");
inline const QString startMin = QStringLiteral("startMin");
inline const QString endHour = QStringLiteral("endHour");
inline const QString endMin = QStringLiteral("endMin");
inline const QString client = QStringLiteral("client");
inline const QString teamMember = QStringLiteral("teamMember");
inline const QString colorRed = QStringLiteral("colorRed");
inline const QString colorGreen = QStringLiteral("colorGreen");
inline const QString colorBlue = QStringLiteral("colorBlue");
inline const QString colorAlpha = QStringLiteral("colorAlpha");
} // namespace field

// A new record of the task's values: a fresh upper-case UUID as its name, the default zone,
// all twenty fields. `darkMode` says whether the task's colour is held inverted.
CloudRecord newTaskRecord(const task& values, bool darkMode);

// Overwrites every field but "key" of a record that a query found.
void updateTaskRecord(CloudRecord& record, const task& values, bool darkMode);

// The task values a record holds, the colour in its held form for `darkMode`. A record with an
// empty or missing "key", or with a field missing or of another kind, gives nothing and
// `reason` tells why.
std::optional<task> readTaskRecord(const CloudRecord& record, bool darkMode, QString* reason);

// The query for the records of one task.
CloudQuery taskRecordsWithKey(const QString& key);
// The query for every task record.
CloudQuery allTaskRecords();

} // namespace quenzo::cloud
