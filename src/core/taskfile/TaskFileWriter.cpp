#include "taskfile/TaskFileWriter.h"

#include "taskfile/DateText.h"
#include "taskfile/IntegerText.h"
#include "taskfile/NumberText.h"
#include "taskfile/TaskFileFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quenzo {

namespace {

// Appends a text field, with the separators replaced by their full-width forms.
void appendText(QString& out, const QString& text) {
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = chars[i];
        if (c == TaskFileFormat::separatorFieldsFile || c == TaskFileFormat::separatorRowsFile) {
            out.append(chars + from, i - from);
            out.append(c == TaskFileFormat::separatorFieldsFile
                           ? TaskFileFormat::fieldsSeparatorInText
                           : TaskFileFormat::rowsSeparatorInText);
            from = i + 1;
        }
    }
    out.append(chars + from, size - from);
}

void appendDate(QString& out, const QDateTime& dateTime) {
    // A task without a valid date would be skipped when read back; it keeps today instead.
    const QDate day = dateTime.isValid() ? DateText::localDay(dateTime) : QDate::currentDate();
    char16_t text[DateText::length];
    DateText::format(day, text);
    out.append(reinterpret_cast<const QChar*>(text), DateText::length);
}

void appendNumber(QString& out, double value) {
    char text[NumberText::maxLength + 2];
    out.append(QLatin1StringView(text, NumberText::format(value, text)));
}

void appendInteger(QString& out, qint64 value) {
    char text[IntegerText::maxLength];
    out.append(QLatin1StringView(text, IntegerText::format(value, text)));
}

} // namespace

QByteArray TaskFileWriter::format(const QList<task>& tasks, bool heldInverted) {
    constexpr QChar field = TaskFileFormat::separatorFieldsFile;
    QString out;
    out.reserve(tasks.size() * 256);
    for (const task& t : tasks) {
        const TaskColor stored = t.color.stored(heldInverted);
        appendDate(out, t.date);
        out.append(field);
        appendText(out, t.name);
        out.append(field);
        appendText(out, t.desc);
        out.append(field);
        appendNumber(out, stored.red);
        out.append(field);
        appendNumber(out, stored.green);
        out.append(field);
        appendNumber(out, stored.blue);
        out.append(field);
        appendNumber(out, stored.alpha);
        out.append(field);
        appendDate(out, t.due);
        out.append(field);
        appendInteger(out, t.status);
        out.append(field);
        appendInteger(out, t.priority);
        out.append(field);
        appendText(out, t.statusName);
        out.append(field);
        appendText(out, t.priorityName);
        out.append(field);
        appendText(out, t.key);
        out.append(field);
        out.append(t.hidden ? QLatin1StringView("true") : QLatin1StringView("false"));
        out.append(field);
        appendInteger(out, t.startHour);
        out.append(field);
        appendInteger(out, t.startMin);
        out.append(field);
        appendInteger(out, t.endHour);
        out.append(field);
        appendInteger(out, t.endMin);
        out.append(field);
        appendText(out, t.client);
        out.append(field);
        appendText(out, t.teamMember);
        out.append(TaskFileFormat::separatorRowsFile);
    }
    return out.toUtf8();
}

bool TaskFileWriter::saveToFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder \"%1\" could not be created").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace quenzo
