// The search field: the match rule, every keystroke, and tasks changed while a search is on.
#include "MainWindowTest.h"
#include "mainwindow/TaskSearch.h"

using namespace quenzo;
using namespace quenzo::test;

namespace {

using SearchTest = MainWindowTest;

TEST(TaskSearchRule, MatchesOnlyTheSearchedFieldsWithFullLowerCaseAndCanonicalEquivalence) {
    const task t{.key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                 .name = QStringLiteral("ANNUAL Budget"),
                 .desc = QStringLiteral("caf\u00e9 menu"),
                 .client = QStringLiteral("budapest office"),
                 .teamMember = QStringLiteral("\u212Aurt"), // Kelvin sign, lower-cases to "k"
                 .statusName = QStringLiteral("Pending Review"),
                 .priorityName = QStringLiteral("Urgent")};
    struct Case {
        QString term;
        bool match;
    };
    const Case cases[] = {
        {"bUd", true},         // upper case inside a word, lower case at a start
        {"6f9619ff-8b", true}, // a lower-case fragment of the key
        {"review", false},     // the status name is not searched
        {"urgent", false},     // nor the priority name
        {" budget", true},     // a leading blank matches where the field has one
        {" annual", false},
        {"cafe\u0301", true}, // a combining accent equals the precomposed
                              // letter
        {"cafe", false},      // accents are not folded
        {"CAF\u00c9", true},
        {"kurt", true},
        {"budget!", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaskSearch(c.term).matches(t), c.match) << c.term.toStdString();
    }
    // A decomposed field matches a precomposed term.
    EXPECT_TRUE(TaskSearch(QStringLiteral("\u00e9")).fieldMatches(QStringLiteral("Cafe\u0301")));
}

TEST(TaskSearchIndexTest, FindsWhatTheRuleFindsAsTheListChanges) {
    auto make = [](const QString& name, const QString& desc, const QString& client) {
        return task{.key = TaskManager::newKey(), .name = name, .desc = desc, .client = client};
    };
    QList<task> list = {
        make("Annual budget", "caf\u00e9 menu", "Acme"),
        make("\u212Aelvin review", "cafe\u0301 bar", "B\u00fcro M\u00fcller"),
        make("\u0130stanbul trip", "line one\nline two", "\U0001F600 smile"),
        make("plain", "WIDE \uFF21\uFF22", "acme-ish"),
        make("", "", ""),
    };
    const QStringList terms = {"a",      "acme",    "KELVIN",   "k",         "caf\u00e9",  "cafe",
                               "\u00fc", "i\u0307", "istanbul", "e one\nli", "\U0001F600", "\uFF41",
                               "wide",   "6",       "-",        "zz"};
    TaskSearchIndex index;
    auto expectSameHits = [&](const char* when) {
        for (const QString& term : terms) {
            const TaskSearch search(term);
            QStringList expected;
            for (const task& t : std::as_const(list)) {
                if (search.matches(t)) {
                    expected << t.key;
                }
            }
            QStringList found;
            for (const task& t : index.hits(list, search)) {
                found << t.key;
            }
            EXPECT_EQ(found, expected) << when << ": " << term.toStdString();
        }
    };
    expectSameHits("first");
    expectSameHits("unchanged");
    // Edits of the same length, as a new text and in place.
    list[3].name = QStringLiteral("Acme!");
    list[0].client[0] = QLatin1Char('Z');
    expectSameHits("after an edit");
    list[1].desc.append(QStringLiteral(" acme"));
    expectSameHits("after a change in place");
    list.removeAt(0);
    expectSameHits("after a removal");
    list.append(make("Budget call", "", "\u212A"));
    list.move(0, 3);
    expectSameHits("after an addition and a move");
    EXPECT_EQ(index.hits(list, TaskSearch("zz")).size(), 0);
}

TEST_F(SearchTest, EveryKeystrokeNarrowsAndWidensOverTheFullList) {
    startWithFixture();
    typeSearch("pLa");
    EXPECT_EQ(names(), QStringList({"Plan holidays", "Water plants"}));
    EXPECT_TRUE(tskMgr().isSearching());
    EXPECT_EQ(tskMgr().searchTerm, "pLa");

    // Deleting the last letter widens the hits again.
    QTest::keyClick(window->searchField, Qt::Key_Backspace);
    EXPECT_EQ(names(), QStringList({"Plan holidays", "Call supplier", "Water plants"}));

    // The hidden task is a hit, but view 0 leaves it out.
    window->searchField->clear();
    typeSearch("old");
    EXPECT_EQ(names(), QStringList());
    chooseView(3);
    EXPECT_EQ(names(), QStringList({"Archive mails"}));

    window->searchField->clear();
    EXPECT_FALSE(tskMgr().isSearching());
    EXPECT_EQ(names(), QStringList({"Archive mails"}));
    chooseView(6);
    EXPECT_EQ(names().size(), 6);
    // Searching writes nothing.
    EXPECT_EQ(taskFileBytes(), startedFile);
}

TEST_F(SearchTest, TasksAddedDuringASearchShowWhenTheyMatch) {
    startWithFixture();
    typeSearch("invoice");
    EXPECT_EQ(names(), QStringList());

    // What the add dialog does: add to the full list, then post "reload".
    auto add = [](const QString& name) {
        tskMgr().addTask({}, QDateTime(QDate(2024, 6, 1), QTime(9, 0)), name, "", TaskColor{},
                         QDateTime(QDate(2024, 6, 2), QTime(9, 0)), 0, 0, "Open", "Low", false, 9,
                         0, 10, 0, "", "");
        NotificationCenter::defaultCenter().post(Notification::reload);
    };
    add("Send invoice");
    add("Buy stamps");
    EXPECT_EQ(names(), QStringList({"Send invoice"}));
    // The file holds the full list.
    EXPECT_EQ(taskFileRecords(), 8);

    window->searchField->clear();
    EXPECT_EQ(names().size(), 7);
    EXPECT_TRUE(names().contains("Buy stamps"));
}

TEST_F(SearchTest, ASearchThatDropsTheHighlightedTaskDisablesItsButtons) {
    startWithFixture();
    clickTask("Water plants");
    EXPECT_EQ(selectionButtons(), allEnabled());

    // A search that keeps the task keeps its highlight and its buttons.
    typeSearch("wat");
    EXPECT_EQ(highlightedRow(), rowOf("Water plants"));
    EXPECT_EQ(selectionButtons(), allEnabled());

    typeSearch("x");
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(tskMgr().getSelectedTaskIndex(), -1);
    EXPECT_EQ(selectionButtons(), allDisabled());
    // Widening brings the task back, but not its highlight.
    window->searchField->clear();
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(selectionButtons(), allDisabled());
}

TEST_F(SearchTest, AnEditThatNoLongerMatchesLeavesTheHits) {
    startWithFixture();
    typeSearch("water");
    clickTask("Water plants");
    // What the edit dialog does on commit.
    const task t = tskMgr().getSelectedTask();
    tskMgr().editSelectedTask(t.date, "Feed the cat", t.desc, t.color, t.due, t.status, t.priority,
                              t.statusName, t.priorityName, t.startHour, t.startMin, t.endHour,
                              t.endMin, t.client, t.teamMember);
    NotificationCenter::defaultCenter().post(Notification::reload);
    EXPECT_EQ(names(), QStringList());
    EXPECT_EQ(tskMgr().getSelectedTaskIndex(), -1);
    window->searchField->clear();
    EXPECT_TRUE(names().contains("Feed the cat"));
}

} // namespace
