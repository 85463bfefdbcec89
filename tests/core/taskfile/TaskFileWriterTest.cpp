/*
 * Checks how the writer encodes a task's name. Each test sends a name through nameField, which
 * formats a single task, splits the result at '|' and returns the second field for comparison with
 * the expected UTF-8 bytes.
 */
#include "taskfile/TaskFileWriter.h"
#include "TaskFileTestSupport.h"
#include "model/TaskManager.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

// The bytes of the one record written for a task of this name.
QByteArray nameField(const QString& name) {
    const task t{.key = QStringLiteral("K"),
                 .date = QDateTime(QDate(2026, 12, 7), QTime(12, 0)),
                 .name = name,
                 .color = TaskColor::white(),
                 .due = QDateTime(QDate(2026, 12, 7), QTime(12, 0)),
                 .startHour = 8,
                 .startMin = 0,
                 .endHour = 17,
                 .endMin = 0};
    // A '|' left in the name would add a field, so a count other than 20 comes back as a marker
    // text that fails the comparison.
    const QList<QByteArray> fields = TaskFileWriter::format({t}, false).split('|');
    return fields.size() == 20 ? fields[1]
                               : "<record split: " + QByteArray::number(fields.size()) + ">";
}

} // namespace

TEST(TaskFileWriter, TextsAreUtf8WithTheSeparatorsInFullWidth) {
    // Plain, accented, wide and astral characters and both separators, at every position of
    // texts short and long.
    const QStringList pieces = {"a", "Z", " ", "|", "^", "é", "日", "\U0001F389", "\n"};
    // The fixed seed produces the same names on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 3000; ++i) {
        QString name;
        const int length = random.bounded(40);
        for (int j = 0; j < length; ++j) {
            name += pieces[random.bounded(pieces.size())];
        }
        QString expected = name;
        expected.replace(u'|', QChar(0xFF5C)).replace(u'^', QChar(0xFF3E));
        ASSERT_EQ(nameField(name), expected.toUtf8()) << name.toStdString();
    }
}

TEST(TaskFileWriter, ALoneSurrogateBecomesTheReplacementCharacter) {
    // A high surrogate without its low half must become U+FFFD, the bytes EF BF BD. The expected
    // literal is split because c and d are hex digits and would otherwise extend the \xBD escape.
    EXPECT_EQ(nameField(QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd")),
              QByteArray("ab\xEF\xBF\xBD"
                         "cd"));
    EXPECT_EQ(nameField(QStringLiteral("0123456789") + QChar(0xDC00)),
              QByteArray("0123456789\xEF\xBF\xBD"));
}
