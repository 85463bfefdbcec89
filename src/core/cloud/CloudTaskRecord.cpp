/*
 * Translates between tasks and cloud records in both directions and builds the queries that find
 * those records. Writing goes through one shared routine, so new and updated records get the same
 * fields; the key is set apart, at creation. Reading is strict: a reader takes field after field
 * and remembers the first failure, and a record with any failure yields no task. Colours are
 * converted to their stored form on the way out and to the held form for the current appearance on
 * the way in.
 */
#include "cloud/CloudTaskRecord.h"

#include "model/TaskManager.h"
#include "taskfile/TaskFileFormat.h"

namespace quenzo::cloud {

namespace {

// Leaves the key out, so that an update cannot change which task a record belongs to. The values
// must already be in their stored form: the colour is converted below as a light-appearance one.
void writeValues(CloudRecord& record, const task& values) {
    record.setValue(field::date, values.date);
    record.setValue(field::name, values.name);
    record.setValue(field::desc, values.desc);
    record.setValue(field::due, values.due);
    record.setValue(field::status, values.status);
    record.setValue(field::statusName, values.statusName);
    record.setValue(field::priority, values.priority);
    record.setValue(field::priorityName, values.priorityName);
    // Stored as a 64-bit integer, the kind the reader asks for; reading takes any value other than
    // 0 as hidden.
    record.setValue(field::hidden, qint64{values.hidden ? 1 : 0});
    record.setValue(field::startHour, values.startHour);
    record.setValue(field::startMin, values.startMin);
    record.setValue(field::endHour, values.endHour);
    record.setValue(field::endMin, values.endMin);
    record.setValue(field::client, values.client);
    record.setValue(field::teamMember, values.teamMember);
    // The empty colour has no components; it is stored as white.
    const TaskColor stored = values.color.stored(false);
    record.setValue(field::colorRed, stored.red);
    record.setValue(field::colorGreen, stored.green);
    record.setValue(field::colorBlue, stored.blue);
    record.setValue(field::colorAlpha, stored.alpha);
}

// Reads one field of kind T; on failure records why and stays false from then on.
class FieldReader {
public:
    // Keeps a reference, so the record must outlive the reader.
    explicit FieldReader(const CloudRecord& record)
        : record_(record) {}

    // Returns a default value on failure and on every call after one, so callers can read all
    // fields in a row and check ok() once at the end.
    template <typename T> T take(const QString& name) {
        if (!ok_) {
            return T{};
        }
        const CloudValue* value = record_.value(name);
        if (value == nullptr) {
            fail(QStringLiteral("field \"%1\" missing").arg(name));
            return T{};
        }
        // The kind must match exactly and nothing is converted: an integer held in a colour field
        // fails, even though it would fit a double.
        const T* typed = std::get_if<T>(value);
        if (typed == nullptr) {
            fail(QStringLiteral("field \"%1\" has another kind").arg(name));
            return T{};
        }
        return *typed;
    }

    bool ok() const { return ok_; }
    const QString& reason() const { return reason_; }
    void fail(QString why) {
        // The first reason stays; later failures would only hide where the trouble began.
        if (ok_) {
            ok_ = false;
            reason_ = std::move(why);
        }
    }

private:
    const CloudRecord& record_;
    bool ok_ = true;
    QString reason_;
};

} // namespace

// Works on its own copy, so the caller's task keeps its held colour.
task storedForm(task values, bool darkMode) {
    values.color = values.color.stored(darkMode);
    return values;
}

CloudRecord newTaskRecord(const task& stored) {
    // The record's name is a fresh key unrelated to the task's own, which goes into a field.
    // Records are therefore found by querying that field, and calling this twice for one task
    // gives two separate records.
    CloudRecord record(taskRecordType, CloudRecordID{TaskManager::newKey(), CloudRecordZoneID{}});
    record.setValue(field::key, stored.key);
    writeValues(record, stored);
    return record;
}

void updateTaskRecord(CloudRecord& record, const task& stored) {
    writeValues(record, stored);
}

std::optional<task> readTaskRecord(const CloudRecord& record, bool darkMode, QString* reason) {
    FieldReader in(record);
    // The colour parts are read first because the held colour is built from all four at once. The
    // order of reading also decides which bad field is named in the reason.
    const double red = in.take<double>(field::colorRed);
    const double green = in.take<double>(field::colorGreen);
    const double blue = in.take<double>(field::colorBlue);
    const double alpha = in.take<double>(field::colorAlpha);
    const QString key = in.take<QString>(field::key);
    if (in.ok() && key.isEmpty()) {
        in.fail(QStringLiteral("field \"key\" empty"));
    }
    // The task file writes a separator in a key as its full-width form, so a task of such a
    // key would not match its record after a restart and every pull would add a copy.
    if (in.ok() && (key.contains(TaskFileFormat::separatorFieldsFile) ||
                    key.contains(TaskFileFormat::separatorRowsFile))) {
        in.fail(QStringLiteral("field \"key\" holds \"|\" or \"^\""));
    }
    // Members in a braced initialiser are evaluated in the order written, so the fields are read
    // from top to bottom. After a failure the rest fill with defaults, and the task is dropped by
    // the check further down.
    task values{.key = key,
                .date = in.take<QDateTime>(field::date),
                .name = in.take<QString>(field::name),
                .desc = in.take<QString>(field::desc),
                .client = in.take<QString>(field::client),
                .teamMember = in.take<QString>(field::teamMember),
                .color = TaskColor::held(red, green, blue, alpha, darkMode),
                .due = in.take<QDateTime>(field::due),
                .status = in.take<qint64>(field::status),
                .priority = in.take<qint64>(field::priority),
                .statusName = in.take<QString>(field::statusName),
                .priorityName = in.take<QString>(field::priorityName),
                .hidden = in.take<qint64>(field::hidden) != 0,
                .startHour = in.take<qint64>(field::startHour),
                .startMin = in.take<qint64>(field::startMin),
                .endHour = in.take<qint64>(field::endHour),
                .endMin = in.take<qint64>(field::endMin)};
    // A field can be of the date kind and still hold an invalid date, which the reader lets
    // through, so both are checked here. Testing ok() first skips this when a read has already
    // failed.
    if (in.ok() && (!values.date.isValid() || !values.due.isValid())) {
        in.fail(QStringLiteral("field \"date\" or \"due\" not a valid point in time"));
    }
    if (!in.ok()) {
        // The reason is optional: callers that do not need it may pass null.
        if (reason != nullptr) {
            *reason = in.reason();
        }
        return std::nullopt;
    }
    return values;
}

// Can match more than one record, since the key is an ordinary field and not the record's name;
// callers handle a list.
CloudQuery taskRecordsWithKey(const QString& key) {
    return CloudQuery{taskRecordType, CloudPredicate::equals(field::key, key)};
}

CloudQuery allTaskRecords() {
    return CloudQuery{taskRecordType, CloudPredicate::truePredicate()};
}

} // namespace quenzo::cloud
