/*
 * Checks how a task manager sorts its list by a named column: the order of texts, times, numbers
 * and dates, the handling of ties, and the lists a sort must leave alone. The tests fill a
 * manager, call its sort and read back names or keys, so an expected order is a plain list of
 * strings. The last test builds long lists from a seeded generator and compares each sort with
 * std::stable_sort over a simple reference comparison. Sorting works on the manager's list in
 * place, so consecutive sorts start from the order the previous one left.
 */
#include "TaskFixtures.h"

#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::add;
using quenzo::test::at;
using quenzo::test::keysOf;
using quenzo::test::namesOf;
using CI = TaskManager::CellIdentifiers;

namespace {

// The list stays sorted after the call, so a second call on the same manager starts from this
// result and not from the order in which the tasks were added.
QStringList sortedNames(TaskManager& mgr, const QString& column, bool ascending) {
    mgr.sort({column, ascending});
    return namesOf(mgr.tasks);
}

TaskManager& withNames(TaskManager& mgr, const QStringList& names) {
    for (const QString& n : names) {
        add(mgr, {.key = n, .name = n});
    }
    return mgr;
}

// Works on its own copy, so the caller's list keeps its order. A descending sort gives the reverse
// of the ascending one only when no two values tie, because ties keep their order in both
// directions.
QStringList reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

TEST(ColumnSort, TextsByCodePointCaseSensitiveAndIndependentOfTheLocale) {
    TaskManager mgr;
    withNames(mgr, {"apple", "Äpfel", "alpha", "Zeta"});
    // By code point Z is U+005A, a is U+0061 and Ä is U+00C4, so the capital Z comes first and Ä
    // last. Ignoring case would move Zeta behind apple.
    const QStringList ascending{"Zeta", "alpha", "apple", "Äpfel"};
    EXPECT_EQ(sortedNames(mgr, CI::NameCell, true), ascending);
    EXPECT_EQ(sortedNames(mgr, CI::NameCell, false), reversed(ascending));
}

TEST(ColumnSort, CharactersOutsideTheBmpComeAfterTheRestOfIt) {
    // In UTF-16 the emoji starts with the code unit D83D, below both others.
    TaskManager mgr;
    withNames(mgr, {QStringLiteral("😀"), QStringLiteral("\uFF5A"), QStringLiteral("\uE000"),
                    QStringLiteral("\uD7FF")});
    // U+D7FF lies just below the surrogates and U+E000 just above them. By code point the emoji,
    // U+1F600, comes last; compared by UTF-16 code units it would come second.
    const QStringList ascending{QStringLiteral("\uD7FF"), QStringLiteral("\uE000"),
                                QStringLiteral("\uFF5A"), QStringLiteral("😀")};
    EXPECT_EQ(sortedNames(mgr, CI::NameCell, true), ascending);
    EXPECT_EQ(sortedNames(mgr, CI::NameCell, false), reversed(ascending));
}

TEST(ColumnSort, CanonicallyEquivalentTextsTieAndKeepTheirOrder) {
    const QString composed = QStringLiteral("\u00E9");    // é
    const QString decomposed = QStringLiteral("e\u0301"); // e and a combining acute accent
    // Both starting orders are tried, so a comparison that preferred one of the two forms instead
    // of treating them as equal would fail in one of the rounds.
    for (const bool composedFirst : {true, false}) {
        SCOPED_TRACE(composedFirst ? "composed first" : "decomposed first");
        TaskManager mgr;
        const QString one = composedFirst ? composed : decomposed;
        const QString two = composedFirst ? decomposed : composed;
        add(mgr, {.key = "f", .name = "f"});
        add(mgr, {.key = "one", .name = one});
        add(mgr, {.key = "e", .name = "e"});
        add(mgr, {.key = "two", .name = two});

        // U+00E9 comes after "f"; the decomposed form, compared as it stands, would not.
        mgr.sort({CI::NameCell, true});
        EXPECT_EQ(keysOf(mgr.tasks), QStringList({"e", "f", "one", "two"}));
        mgr.sort({CI::NameCell, false});
        // Descending reverses the groups but not the tie: "one" still stands before "two", as it
        // did in the ascending list this sort started from.
        EXPECT_EQ(keysOf(mgr.tasks), QStringList({"one", "two", "f", "e"}));
    }
}

TEST(ColumnSort, EqualValuesKeepTheirOrderInBothDirections) {
    TaskManager mgr;
    const QStringList clients{"B", "A", "B", "A", "C"};
    for (int i = 0; i < clients.size(); ++i) {
        add(mgr, {.key = QString::number(i), .name = QString::number(i), .client = clients[i]});
    }
    mgr.sort({CI::ClientCell, true});
    // The A tasks are 1 and 3, the B tasks 0 and 2, and C is 4. Sorting once more by the same
    // column must not disturb the ties.
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"1", "3", "0", "2", "4"}));
    mgr.sort({CI::ClientCell, true});
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"1", "3", "0", "2", "4"}));

    // Sorted by name first, the ties of the second sort stand in name order.
    mgr.sort({CI::NameCell, false});
    mgr.sort({CI::ClientCell, false});
    // Names descending give 4, 3, 2, 1, 0. Clients descending then take C (4), B (2, 0) and A (3,
    // 1), each group in the order the name sort left.
    EXPECT_EQ(keysOf(mgr.tasks), QStringList({"4", "2", "0", "3", "1"}));
}

TEST(ColumnSort, TimeColumnsSortByTheirTwoDigitText) {
    struct Time {
        qint64 hour;
        qint64 minute;
    };
    // The text order is the order of the day for real times; times out of range from a file
    // sort by their text too: "-1:00" < "07:00" < "100:00" < "10:00" < "20:00".
    const QList<Time> given{{10, 0}, {8, 30}, {20, 0}, {9, 30}, {8, 5}, {100, 0}, {-1, 0}, {7, 0}};
    // "100:00" comes before "10:00" because their third characters decide: the digit 0 (U+0030) is
    // below the colon (U+003A). The minus sign (U+002D) is below every digit, so "-1:00" comes
    // first.
    const QStringList ascending{"-1:00", "07:00",  "08:05", "08:30",
                                "09:30", "100:00", "10:00", "20:00"};
    for (const QString& column : {CI::StartTime, CI::EndTime}) {
        SCOPED_TRACE(column.toStdString());
        const bool start = column == CI::StartTime;
        TaskManager mgr;
        for (const Time& t : given) {
            // The width of two pads but never cuts, so 7 gives "07", -1 stays "-1" and 100 stays
            // "100". The casts supply the exact type the format asks for.
            const QString text = QString::asprintf("%02lld:%02lld", static_cast<long long>(t.hour),
                                                   static_cast<long long>(t.minute));
            // The other time holds the opposite order, so a mix-up shows.
            add(mgr, {.name = text,
                      .startHour = start ? t.hour : 23 - t.hour,
                      .startMin = start ? t.minute : 0,
                      .endHour = start ? 23 - t.hour : t.hour,
                      .endMin = start ? 0 : t.minute});
        }
        EXPECT_EQ(sortedNames(mgr, column, true), ascending);
        EXPECT_EQ(sortedNames(mgr, column, false), reversed(ascending));
    }
}

TEST(ColumnSort, EveryColumnSortsByItsOwnField) {
    // Two tasks: `big` has the larger value in the column sorted and the smaller one in every
    // other field, `small` the other way round. Ascending puts `small` first only when the
    // right field is compared.
    using Setter = std::function<void(task&, bool big)>;
    // `set` writes the field that belongs to `column`, with the larger value when its flag is
    // true. A new sortable column needs an entry here to be covered, and its two values must
    // differ.
    struct Case {
        QString column;
        Setter set;
    };
    const QList<Case> cases{
        {CI::NameCell, [](task& t, bool b) { t.name = b ? "n2" : "n1"; }},
        {CI::ClientCell, [](task& t, bool b) { t.client = b ? "c2" : "c1"; }},
        {CI::TeamMemberCell, [](task& t, bool b) { t.teamMember = b ? "m2" : "m1"; }},
        {CI::DateCell, [](task& t, bool b) { t.date = at(2024, 5, b ? 2 : 1); }},
        {CI::StartTime, [](task& t, bool b) { t.startHour = b ? 9 : 8; }},
        {CI::EndTime, [](task& t, bool b) { t.endHour = b ? 18 : 17; }},
        {CI::DescCell, [](task& t, bool b) { t.desc = b ? "d2" : "d1"; }},
        {CI::StatusCell,
         [](task& t, bool b) {
             t.status = b ? 2 : 1;
             t.statusName = b ? "A" : "B"; // by number, not by name
         }},
        {CI::PriorityCell,
         [](task& t, bool b) {
             // As with the status, the names run against the numbers, so a sort that compared
             // priorityName would give the reverse order.
             t.priority = b ? 2 : 1;
             t.priorityName = b ? "A" : "B";
         }},
        {CI::DueCell, [](task& t, bool b) { t.due = at(2024, 6, b ? 2 : 1); }},
        {CI::KeyCell, [](task& t, bool b) { t.key = b ? "k2" : "k1"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        task big;
        task small;
        // Every setter runs for both tasks, with the flag true for `big` only in the sorted
        // column. For the start time, `big` gets start 9 and end 17 while `small` gets start 8 and
        // end 18, so comparing the end time would fail.
        for (const Case& other : cases) {
            other.set(big, other.column == c.column);
            other.set(small, other.column != c.column);
        }
        TaskManager mgr;
        // `big` goes in first, so the ascending sort has to exchange the two tasks; a column that
        // was not recognised would leave them as they are and fail.
        add(mgr, big);
        add(mgr, small);
        // The names depend on the case: `big` is "n2" when the name column is sorted and "n1" for
        // the other columns, so they are read from the tasks instead of being written out.
        const QString bigName = big.name;
        const QString smallName = small.name;
        EXPECT_EQ(sortedNames(mgr, c.column, true), QStringList({smallName, bigName}));
        EXPECT_EQ(sortedNames(mgr, c.column, false), QStringList({bigName, smallName}));
    }
}

TEST(ColumnSort, DatesComparedAsPointsInTime) {
    TaskManager mgr;
    add(mgr, {.date = at(2024, 5, 1, 9, 0), .name = "later that day"});
    add(mgr, {.date = at(2024, 5, 1, 8, 0), .name = "same day"});
    // 12:00 here, given in UTC.
    add(mgr, {.date = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC), .name = "noon utc+2"});
    // The hour repeated when daylight saving time ends: 02:30 summer time comes before
    // 02:10 winter time.
    const auto utc = [](int hour, int minute) {
        // Going through milliseconds gives a local-time value for the same instant. With Berlin
        // time, 00:30 UTC reads 02:30 in summer time and 01:10 UTC reads 02:10 in winter time, so
        // comparing clock readings would swap the two.
        return QDateTime::fromMSecsSinceEpoch(
            QDateTime(QDate(2024, 10, 27), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch());
    };
    add(mgr, {.date = utc(1, 10), .name = "02:10 CET"});
    add(mgr, {.date = utc(0, 30), .name = "02:30 CEST"});
    const QStringList ascending{"same day", "later that day", "noon utc+2", "02:30 CEST",
                                "02:10 CET"};
    EXPECT_EQ(sortedNames(mgr, CI::DateCell, true), ascending);
    EXPECT_EQ(sortedNames(mgr, CI::DateCell, false), reversed(ascending));
}

TEST(ColumnSort, UnknownOrMissingKeyChangesNothing) {
    TaskManager mgr;
    withNames(mgr, {"b", "c", "a"});
    for (const std::optional<QString>& key :
         {std::optional<QString>(), std::optional<QString>(""),
          std::optional<QString>("namecellid"), std::optional<QString>("NameCell"),
          std::optional<QString>("NameCellID ")}) {
        // Column names are matched exactly: a different case, a shortened name or a trailing space
        // must leave the order alone, just as a missing key does.
        mgr.sort({key, true});
        EXPECT_EQ(namesOf(mgr.tasks), QStringList({"b", "c", "a"}));
    }
    TaskManager empty;
    empty.sort({CI::NameCell, true});
    EXPECT_TRUE(empty.tasks.isEmpty());
}

TEST(ColumnSort, DuringASearchOnlyTheHitsAreReordered) {
    TaskManager mgr;
    withNames(mgr, {"d", "b", "c", "a"});
    // This has to come before the hits are chosen: during a search backupTasks holds the full
    // list, which the next line indexes.
    mgr.setIsSearching(true);
    mgr.tasks = {mgr.backupTasks[0], mgr.backupTasks[3], mgr.backupTasks[1]};

    mgr.sort({CI::NameCell, true});
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"a", "b", "d"}));
    EXPECT_EQ(namesOf(mgr.backupTasks), QStringList({"d", "b", "c", "a"}));
    // Ending the search brings back the full list in the order it had before, so nothing of the
    // sorted hits remains.
    mgr.setIsSearching(false);
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"d", "b", "c", "a"}));
}

TEST(ColumnSort, SharedListKeepsItsOwnOrder) {
    TaskManager mgr;
    withNames(mgr, {"c", "a", "b"});
    // QList copies share their storage until one of them is written to. The sort therefore has to
    // detach the manager's list before moving tasks, or the new order would show through in `copy`
    // and backupTasks.
    const QList<task> copy = mgr.tasks;
    mgr.backupTasks = mgr.tasks;
    mgr.sort({CI::NameCell, true});
    EXPECT_EQ(namesOf(mgr.tasks), QStringList({"a", "b", "c"}));
    EXPECT_EQ(namesOf(copy), QStringList({"c", "a", "b"}));
    EXPECT_EQ(namesOf(mgr.backupTasks), QStringList({"c", "a", "b"}));
}

// ---- Many tasks against a plain reference sort ----

namespace {

// Texts made of pieces that meet at and around the eight-byte steps of the sort, with many
// duplicates, shared beginnings, NUL, non-ASCII, combining and non-BMP characters.
QString randomText(QRandomGenerator& rng) {
    static const QStringList pieces{"a",
                                    "b",
                                    "Z",
                                    "abcdefg",
                                    "abcdefgh",
                                    "abcdefghi",
                                    QStringLiteral("\u00E9"),
                                    QStringLiteral("e\u0301"),
                                    QStringLiteral("😀"),
                                    QStringLiteral("\uFF5A"),
                                    QStringLiteral("ß"),
                                    QString(QChar(0)),
                                    " ",
                                    "0123456789abcdef"};
    QString text;
    // Zero to five pieces are joined, so empty texts occur, and short combinations come up often
    // enough to give ties.
    const int count = rng.bounded(6);
    for (int i = 0; i < count; ++i) {
        text += pieces[rng.bounded(pieces.size())];
    }
    return text;
}

QDateTime randomMoment(QRandomGenerator& rng) {
    switch (rng.bounded(4)) {
    case 0: // around the switches to and from summer time in Berlin
        // Starts at midnight UTC and adds up to four hours in whole seconds, which spans the clock
        // change at 01:00 UTC. Month and day are drawn separately, so 27 March and 31 October
        // occur as well as the two switch days, 31 March and 27 October.
        return QDateTime::fromMSecsSinceEpoch(
            QDateTime(QDate(2024, rng.bounded(2) ? 3 : 10, rng.bounded(2) ? 31 : 27), QTime(0, 0),
                      Qt::UTC)
                .toMSecsSinceEpoch() +
            rng.bounded(4 * 3600) * 1000);
    case 1:
        // Three days of whole hours make just 72 different moments, so dates tie often in a long
        // list.
        return QDateTime(QDate(2024, 1, 1).addDays(rng.bounded(3)), QTime(rng.bounded(24), 0),
                         Qt::UTC);
    default:
        // Draws 2 and 3 both end here, so about half of the moments are full or half hours in 2023
        // to 2025. Days stop at 28 so that the date exists in every month.
        return at(2023 + rng.bounded(3), 1 + rng.bounded(12), 1 + rng.bounded(28), rng.bounded(24),
                  rng.bounded(2) * 30);
    }
}

qint64 randomNumber(QRandomGenerator& rng) {
    static const QList<qint64> extremes{
        std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), -1, 0, 1, 256};
    // About a quarter of the numbers come from the extremes, where comparing by subtraction would
    // overflow. The rest lie between -3 and 3 and produce many ties.
    return rng.bounded(4) == 0 ? extremes[rng.bounded(extremes.size())] : rng.bounded(7) - 3;
}

int compareTexts(const QString& a, const QString& b) {
    // Normalising first makes é equal whether it is written as one code point or two. UCS-4 then
    // compares whole characters, so an emoji counts as one value above U+FFFF and not as two
    // surrogates.
    const QList<uint> ca = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> cb = b.normalized(QString::NormalizationForm_C).toUcs4();
    if (std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end())) {
        return -1;
    }
    // The call above only tells whether `a` comes first, so equality needs its own check to keep
    // ties apart from "greater".
    return ca == cb ? 0 : 1;
}

// Needs nothing but operator<, so it serves both numbers and dates, and it gives a correct sign
// even for the smallest and largest qint64.
template <typename T> int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString timeText(qint64 h, qint64 m) {
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m));
}

// Gives the sign of the order of `a` and `b` in one column. A column without a branch of its own
// falls through to the end time, so a new column must be added here before the test below can use
// it.
int compareBy(const QString& column, const task& a, const task& b) {
    if (column == CI::NameCell)
        return compareTexts(a.name, b.name);
    if (column == CI::DescCell)
        return compareTexts(a.desc, b.desc);
    if (column == CI::KeyCell)
        return compareTexts(a.key, b.key);
    if (column == CI::ClientCell)
        return compareTexts(a.client, b.client);
    if (column == CI::TeamMemberCell)
        return compareTexts(a.teamMember, b.teamMember);
    if (column == CI::StatusCell)
        return compareValues(a.status, b.status);
    if (column == CI::PriorityCell)
        return compareValues(a.priority, b.priority);
    if (column == CI::DateCell)
        return compareValues(a.date, b.date);
    if (column == CI::DueCell)
        return compareValues(a.due, b.due);
    if (column == CI::StartTime)
        return timeText(a.startHour, a.startMin).compare(timeText(b.startHour, b.startMin));
    return timeText(a.endHour, a.endMin).compare(timeText(b.endHour, b.endMin));
}

} // namespace

TEST(ColumnSort, ManyTasksSortAsAPlainStableSortWould) {
    const QStringList columns{CI::DateCell,     CI::StartTime,      CI::EndTime,  CI::NameCell,
                              CI::ClientCell,   CI::TeamMemberCell, CI::DescCell, CI::StatusCell,
                              CI::PriorityCell, CI::DueCell,        CI::KeyCell};
    // Enough tasks for long runs of equal beginnings, and few enough for short runs only.
    for (const int count : {3000, 200}) {
        // The seed depends only on the count, so one build produces the same tasks on each run and
        // a failure can be repeated.
        QRandomGenerator rng(20240315u + static_cast<quint32>(count));
        TaskManager mgr;
        for (int i = 0; i < count; ++i) {
            // One hour in five is drawn from -2 to 119, so negative and three-digit hours occur;
            // the others are 0 to 23.
            const qint64 hour = rng.bounded(5) == 0 ? rng.bounded(-2, 120) : rng.bounded(24);
            add(mgr, {.key = randomText(rng) + QString::number(i % 50),
                      .date = randomMoment(rng),
                      .name = QString::number(i), // tells the tasks apart
                      .desc = randomText(rng) + QStringLiteral("\n") + randomText(rng),
                      .client = randomText(rng),
                      // A long beginning shared by all: the deeper levels get long runs too.
                      .teamMember = QStringLiteral("Team member ") + randomText(rng),
                      .due = randomMoment(rng),
                      .status = randomNumber(rng),
                      .priority = randomNumber(rng),
                      .startHour = hour,
                      .startMin = rng.bounded(70),
                      .endHour = rng.bounded(30),
                      .endMin = rng.bounded(60)});
        }
        for (const QString& column : columns) {
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 tasks, %2 %3")
                                 .arg(count)
                                 .arg(column, ascending ? "ascending" : "descending")
                                 .toStdString());
                // Copied before the manager sorts, because ties must follow the order the list has
                // now, which is the result of the previous column and direction.
                QList<task> expected = mgr.tasks;
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](const task& a, const task& b) {
                                     const int c = compareBy(column, a, b);
                                     // Descending turns the comparison round instead of reversing
                                     // the finished list; reversing would also reverse the ties.
                                     return ascending ? c < 0 : c > 0;
                                 });
                mgr.sort({column, ascending});
                // The names are running numbers and therefore unique, so equal name lists mean the
                // same task in each place, ties included.
                ASSERT_EQ(namesOf(mgr.tasks), namesOf(expected));
            }
        }
    }
}
