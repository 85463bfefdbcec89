/*
 * Checks how text in the task list's format becomes tasks in a TaskManager, without touching a
 * file. Texts are put together from currentFields, through record() or by changing single fields,
 * and go through parse() into the fixture's manager. The tests then compare the returned counts,
 * the added tasks and the manager's default times. Those defaults are both input and output: the
 * parser falls back on them and also overwrites them, so what one text leaves behind affects the
 * next.
 */
#include "taskfile/TaskFileParser.h"
#include "TaskFileTestSupport.h"
#include "model/TaskManager.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::localDayStart;

namespace {

// The twenty fields of a current record; shorter layouts are its first n fields.
const QStringList currentFields = {"12/07/26", "Name",    "Line one\nLine two",
                                   "0.2",      "0.5",     "0.9",
                                   "0.4",      "1/15/27", "1",
                                   "2",        "Closed",  "High",
                                   "KEY-1",    "true",    "9",
                                   "30",       "18",      "45",
                                   "Client A", "Member B"};

// A count above twenty is padded with "extra", so record(21) is well formed but has a length that
// no layout has.
QString record(qsizetype n) {
    QStringList fields = currentFields.mid(0, n);
    while (fields.size() < n) {
        fields.append(QStringLiteral("extra"));
    }
    return fields.join(u'|') + u'^';
}

class TaskFileParserTest : public testing::Test {
protected:
    // These differ from the times in currentFields (9:30 to 18:45), so a wrong source for a time
    // shows: 7 can only be the default and 9 only the record's.
    void SetUp() override {
        manager.defaultStartHour = 7;
        manager.defaultStartMin = 15;
        manager.defaultEndHour = 16;
        manager.defaultEndMin = 5;
    }

    TaskFileParseResult parse(const QString& text, bool dark = false) {
        return TaskFileParser::splitStringFile(text, manager, dark);
    }

    TaskManager manager;
};

} // namespace

// Twenty-one fields match no layout and are read as the first twelve: the key is newly made, and
// the hidden flag, times and people stay at their defaults although the record carries them.
TEST_F(TaskFileParserTest, EachLayoutTakesTheFieldsItCarries) {
    const struct {
        qsizetype n;
        bool ownKey;
        bool hidden;
        qint64 startHour, startMin, endHour, endMin;
        bool people;
    } cases[] = {
        {12, false, false, 7, 15, 16, 5, false},
        {13, true, false, 7, 15, 16, 5, false},
        {14, true, true, 7, 15, 16, 5, false},
        // Fifteen fields carry only the start hour; the missing times are the defaults.
        {15, true, true, 9, 15, 16, 5, false},
        {18, true, true, 9, 30, 18, 45, false},
        {19, true, true, 9, 30, 18, 45, false},
        {20, true, true, 9, 30, 18, 45, true},
        {21, false, false, 7, 15, 16, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " fields");
        // A record with times changes the manager's defaults. Without this reset the 21-field case
        // would find 9:30 to 18:45 from the case before it instead of 7:15 to 16:05.
        SetUp();
        manager.tasks.clear();
        ASSERT_EQ(parse(record(c.n)).added, 1);
        ASSERT_EQ(manager.tasks.size(), 1);
        const task& t = manager.tasks[0];

        EXPECT_EQ(t.date, localDayStart(2026, 12, 7));
        EXPECT_EQ(t.name, "Name");
        EXPECT_EQ(t.desc, "Line one\nLine two");
        EXPECT_EQ(t.color, TaskColor::rgba(0.2, 0.5, 0.9, 0.4));
        EXPECT_EQ(t.due, localDayStart(2027, 1, 15));
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.priority, 2);
        EXPECT_EQ(t.statusName, "Closed");
        EXPECT_EQ(t.priorityName, "High");
        if (c.ownKey) {
            EXPECT_EQ(t.key, "KEY-1");
        } else {
            EXPECT_EQ(t.key.size(), 36);
        }
        EXPECT_EQ(t.hidden, c.hidden);
        EXPECT_EQ(t.startHour, c.startHour);
        EXPECT_EQ(t.startMin, c.startMin);
        EXPECT_EQ(t.endHour, c.endHour);
        EXPECT_EQ(t.endMin, c.endMin);
        EXPECT_EQ(t.client, c.people ? "Client A" : "");
        EXPECT_EQ(t.teamMember, c.people ? "Member B" : "");
    }
}

TEST_F(TaskFileParserTest, OnlyPiecesEndedByTheRecordSeparatorAreRead) {
    const QString a = record(20);
    const QString b = record(13).chopped(1);
    const struct {
        QString text;
        qsizetype tasks;
    } cases[] = {
        {a + b, 1},    // a last record without its "^" is not read
        {a + "\n", 1}, // nor is a line break after the last "^"
        {a + a, 2},    {b, 0}, {QString(), 0},
    };
    for (const auto& c : cases) {
        manager.tasks.clear();
        parse(c.text);
        EXPECT_EQ(manager.tasks.size(), c.tasks) << c.text.toStdString();
    }
}

TEST_F(TaskFileParserTest, RecordsThatCannotBeUsedAreSkippedAndCounted) {
    QStringList badDate = currentFields;
    badDate[0] = QStringLiteral("31/12/26");
    QStringList badDue = currentFields;
    badDue[7] = QString();
    // Six pieces in order: good, three fields, empty, month 31, empty due date, good. Two have too
    // few fields and two an unreadable date, and the good record at the end shows that reading
    // goes on after a bad one.
    const QString text = record(20) + "only|three|fields^" + "^" + badDate.join(u'|') + u'^' +
                         badDue.join(u'|') + u'^' + record(13);

    const TaskFileParseResult result = parse(text);

    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.tooFewFields, 2);
    EXPECT_EQ(result.unreadableDate, 2);
    EXPECT_EQ(result.skipped(), 4);
    ASSERT_EQ(manager.tasks.size(), 2);
    EXPECT_EQ(manager.tasks[1].key, "KEY-1");
}

TEST_F(TaskFileParserTest, UnparsableFieldsTakeTheirDefaults) {
    // Each bad colour component falls back to 1.0 by itself, so blue keeps its 1e-05. The hidden
    // flag is case-sensitive: "True" does not count as "true". Hours are not held to a range, so
    // -3 is taken as it is, while the long row of nines overflows a 64-bit integer and gives the
    // default minute 5.
    QStringList fields = currentFields;
    fields[3] = QStringLiteral("red");
    fields[4] = QString();
    fields[5] = QStringLiteral("1e-05");
    fields[6] = QStringLiteral("nan");
    fields[8] = QStringLiteral("closed");
    fields[9] = QString();
    fields[13] = QStringLiteral("True");
    fields[14] = QStringLiteral("nine");
    fields[15] = QString();
    fields[16] = QStringLiteral("-3");
    fields[17] = QStringLiteral("99999999999999999999");

    ASSERT_EQ(parse(fields.join(u'|') + u'^').added, 1);

    const task& t = manager.tasks[0];
    EXPECT_EQ(t.color, TaskColor::rgba(1.0, 1.0, 1e-05, 1.0));
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.priority, 0);
    EXPECT_FALSE(t.hidden);
    EXPECT_EQ(t.startHour, 7);
    EXPECT_EQ(t.startMin, 15);
    EXPECT_EQ(t.endHour, -3);
    EXPECT_EQ(t.endMin, 5);
}

TEST_F(TaskFileParserTest, RecordTimesBecomeTheDefaultsOfLaterRecordsWithoutTimes) {
    QStringList timed = currentFields;
    timed[14] = "9";
    timed[15] = "30";
    timed[16] = "18";
    // A zero minute is a value, not a missing one: it replaces the default 5 and is handed on to
    // the untimed record.
    timed[17] = "0";
    parse(timed.join(u'|') + u'^' + record(13));

    ASSERT_EQ(manager.tasks.size(), 2);
    const task& untimed = manager.tasks[1];
    EXPECT_EQ(untimed.startHour, 9);
    EXPECT_EQ(untimed.startMin, 30);
    EXPECT_EQ(untimed.endHour, 18);
    EXPECT_EQ(untimed.endMin, 0);
    EXPECT_EQ(manager.defaultStartHour, 9);
    EXPECT_EQ(manager.defaultEndHour, 18);
}

TEST_F(TaskFileParserTest, EmptyAndRepeatedKeysEachMakeATask) {
    QStringList noKey = currentFields;
    noKey[12] = QString();
    parse(noKey.join(u'|') + u'^' + record(20) + record(20));

    ASSERT_EQ(manager.tasks.size(), 3);
    EXPECT_EQ(manager.tasks[0].key.size(), 36);
    EXPECT_EQ(manager.tasks[1].key, "KEY-1");
    EXPECT_EQ(manager.tasks[2].key, "KEY-1");
}

TEST_F(TaskFileParserTest, DarkAppearanceHoldsColoursInverted) {
    parse(record(20), true);

    // Inverting is 1.0 - x for red, green and blue. 1.0 - 0.9 is not exactly 0.1 in doubles, so
    // these three are compared with a tolerance; alpha is left alone and must be equal.
    const TaskColor held = manager.tasks[0].color;
    EXPECT_DOUBLE_EQ(held.red, 0.8);
    EXPECT_DOUBLE_EQ(held.green, 0.5);
    EXPECT_DOUBLE_EQ(held.blue, 0.1);
    EXPECT_EQ(held.alpha, 0.4);
}

TEST_F(TaskFileParserTest, NoTextMakesItFail) {
    // Texts built from the characters the format gives meaning to, in any order.
    const QString alphabet = QStringLiteral("||||||^^/0123456789.-etru\n\uFF5C");
    QRandomGenerator random(4);
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int length = random.bounded(400);
        for (int j = 0; j < length; ++j) {
            text.append(alphabet[random.bounded(alphabet.size())]);
        }
        manager.tasks.clear();
        const TaskFileParseResult result = parse(text);
        // Each "^" ends one piece, and a piece is either added or counted as skipped, so the sum
        // must equal the number of "^" however broken the text is.
        ASSERT_EQ(result.added + result.skipped(), text.count(u'^')) << text.toStdString();
        ASSERT_EQ(manager.tasks.size(), result.added);
    }
}
