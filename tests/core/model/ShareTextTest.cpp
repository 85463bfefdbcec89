/*
 * Tests the text composed for sharing a task and its handover to the share presenter. The static
 * shareText gets title, footer and message key as arguments, so its result can be compared
 * exactly. In contrast, shareSelected takes title and footer from the manager's settings and makes
 * a new message key for each share, so those tests mask the key before comparing. The presenter
 * used here records each text and sender.
 */
#include "TaskFixtures.h"
#include "services/MemoryPreferences.h"
#include "services/Services.h"
#include "services/SharePresenter.h"

#include <QObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::add;
using quenzo::test::at;

namespace {

struct RecordingSharePresenter : SharePresenter {
    struct Share {
        QString text;
        QObject* sender;
    };
    void share(const QString& text, QObject* sender) override { shares.append({text, sender}); }
    QList<Share> shares;
};

// The single-digit values show the padding: the date becomes 3/5/24, while 8 and 5 become 08:05.
// The time within the date, 14:30, differs from the start time, so mixing up the two would be
// noticed.
const task sample{.key = "3F2504E0-4F89-11D3-9A0C-0305E82C3301",
                  .date = at(2024, 3, 5, 14, 30),
                  .name = "Roof repair",
                  .desc = "Replace tiles\nCheck gutter",
                  .client = "Ada Lovelace",
                  .teamMember = "Bo Berg",
                  .due = at(2024, 3, 9, 8, 0),
                  .status = 1,
                  .priority = 2,
                  .hidden = true,
                  .startHour = 8,
                  .startMin = 5,
                  .endHour = 17,
                  .endMin = 0};

class Sharing : public testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&prefs);
        Services::setShare(&presenter);
    }
    // The preferences and the presenter are members that end with the test, so Services must let
    // go of them here.
    void TearDown() override {
        Services::setPreferences(nullptr);
        Services::setShare(nullptr);
    }

    MemoryPreferences prefs;
    RecordingSharePresenter presenter;
    TaskManager mgr;
    QObject button;
};

// The text is taken by value, so the replacement works on a copy. The pattern stops at the line
// feed and leaves the lines around the key comparable.
QString withoutMessageKey(QString text) {
    static const QRegularExpression line(QStringLiteral("Message Key: [^\n]*\n"));
    return text.replace(line, QStringLiteral("Message Key: -\n"));
}

} // namespace

TEST(ShareText, ComposedPieceByPiece) {
    const QString expected = "Quenzo Roofing\n\n"
                             "Schedule: Roof repair\n"
                             "Start Date: 3/5/24\n"
                             "Start Time: 08:05\n"
                             "End Time: 17:00\n"
                             "Due Date: 3/9/24\n"
                             "Description: Replace tiles\nCheck gutter\n\n"
                             "Client: Ada Lovelace\n"
                             "Team Member: Bo Berg\n\n"
                             "Task Key: 3F2504E0-4F89-11D3-9A0C-0305E82C3301\n"
                             "Message Key: 9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D\n\n"
                             "Call us on 030 1234\n\n"
                             "Sent with Quenzo. Download from the App Store for Mac:\n\n"
                             "https://apps.quenzo.app/quenzo";
    EXPECT_EQ(TaskManager::shareText(sample, "Quenzo Roofing", "Call us on 030 1234",
                                     "9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D"),
              expected);
}

TEST(ShareText, EmptyTitleAndFooterLeaveTheirLineFeeds) {
    const QString text = TaskManager::shareText(sample, "", "", "M");
    EXPECT_TRUE(text.startsWith("\n\nSchedule: Roof repair\n"));
    // One line feed ends the key line, one makes the blank line after it, and two follow the empty
    // footer, which gives four in a row.
    EXPECT_TRUE(text.contains("Message Key: M\n\n\n\nSent with Quenzo."));
}

TEST(ShareText, DatesAreTheirDayHere) {
    task t = sample;
    // The expected day needs a local zone at least half an hour ahead of UTC; in UTC itself the
    // date would still be 3/4/24.
    t.date = QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC); // 00:30 on the 5th here
    EXPECT_TRUE(TaskManager::shareText(t, "", "", "M").contains("Start Date: 3/5/24\n"));
}

TEST_F(Sharing, TheSelectedTaskIsHandedToThePresenterWithItsSender) {
    mgr.setMessageTitle("Title");
    mgr.setMessageFooter("Footer");
    // Another task comes first, so sharing index 0 instead of the selected task would fail.
    add(mgr, {.key = "other", .name = "Other"});
    add(mgr, sample);
    mgr.setSelected(sample.key);

    mgr.shareSelected(&button);
    ASSERT_EQ(presenter.shares.size(), 1);
    EXPECT_EQ(presenter.shares[0].sender, &button);
    const QString text = presenter.shares[0].text;
    EXPECT_EQ(withoutMessageKey(text),
              withoutMessageKey(TaskManager::shareText(sample, "Title", "Footer", "-")));
    // The key was masked in the comparison above, so its form is checked here; the line feeds on
    // both sides make the pattern cover the whole line.
    static const QRegularExpression key(QStringLiteral(
        "\nMessage Key: [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\n"));
    EXPECT_TRUE(key.match(text).hasMatch()) << text.toStdString();
}

TEST_F(Sharing, TwoSharesDifferOnlyInTheMessageKey) {
    add(mgr, sample);
    mgr.setSelected(sample.key);
    mgr.shareSelected(&button);
    mgr.shareSelected(&button);

    ASSERT_EQ(presenter.shares.size(), 2);
    // The raw texts must differ and the masked ones must match, which leaves the message key as
    // the sole difference.
    EXPECT_NE(presenter.shares[0].text, presenter.shares[1].text);
    EXPECT_EQ(withoutMessageKey(presenter.shares[0].text),
              withoutMessageKey(presenter.shares[1].text));
}

TEST_F(Sharing, DuringASearchTheSelectedTaskOfTheFullListIsShared) {
    add(mgr, {.key = "hit", .name = "Hit"});
    add(mgr, sample);
    mgr.setIsSearching(true);
    // The only hit is the other task, while the sample has index 1 in the full list, so looking in
    // tasks would not find it.
    mgr.tasks = {mgr.backupTasks[0]};
    mgr.setSelected(sample.key);

    mgr.shareSelected(&button);
    ASSERT_EQ(presenter.shares.size(), 1);
    EXPECT_TRUE(presenter.shares[0].text.contains("Schedule: Roof repair\n"));
}

TEST_F(Sharing, NothingIsSharedWithoutASelection) {
    add(mgr, sample);
    // A task is present, so only the missing selection can hold the share back.
    mgr.selected = -1;
    mgr.shareSelected(&button);
    EXPECT_TRUE(presenter.shares.isEmpty());
}
