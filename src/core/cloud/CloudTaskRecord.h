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

// The task's values with its colour in the stored, light-appearance form; `darkMode` says
// whether the held colour is inverted. The empty colour becomes white.
task storedForm(task values, bool darkMode);

// A new record of values in their stored form: a fresh upper-case UUID as its name, the
// default zone, all twenty fields.
CloudRecord newTaskRecord(const task& stored);

// Overwrites every field but "key" of a record that a query found, with values in their stored
// form.
void updateTaskRecord(CloudRecord& record, const task& stored);

// The task values a record holds, the colour in its held form for `darkMode`. A record with an
// empty or missing "key", a key holding "|" or "^" (the task file's separators), or a field
// missing or of another kind, gives nothing and `reason` tells why.
std::optional<task> readTaskRecord(const CloudRecord& record, bool darkMode, QString* reason);

// The query for the records of one task.
CloudQuery taskRecordsWithKey(const QString& key);
// The query for every task record.
CloudQuery allTaskRecords();

} // namespace quenzo::cloud
