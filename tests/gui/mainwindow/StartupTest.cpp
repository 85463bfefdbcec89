// Start-up, the table's texts and colours, the views and sorting by a heading.
#include "MainWindowTest.h"
#include "mainwindow/GridLineDelegate.h"

#include <QImage>
#include <QUuid>

using namespace quenzo;
using namespace quenzo::test;

namespace {

using StartupTest = MainWindowTest;

TEST_F(StartupTest, LoadsTheMixedLayoutsInStartDateOrderWithoutShowingASortIndicator) {
    startWithFixture();

    // Five names for six records: view 0 leaves out the hidden "Archive mails", which the backup
    // count below still includes.
    EXPECT_EQ(names(), QStringList({"Plan holidays", "Call supplier", "Quarterly report",
                                    "Water plants", "Order toner"}));
    EXPECT_EQ(window->viewSelection->currentIndex(), 0);
    EXPECT_EQ(window->viewSelection->currentText(), "Visible-All");
    // Section -1 means that no heading carries an arrow, although the list is already sorted by
    // start date.
    EXPECT_EQ(table()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(selectionButtons(), allDisabled());
    // The move buttons keep the layout's state.
    EXPECT_TRUE(button("upperButton")->isEnabled());
    EXPECT_TRUE(button("downerButton")->isEnabled());
    EXPECT_TRUE(window->statusMessageLabel->text().isEmpty());
    EXPECT_TRUE(dialogs.requests.empty());
    // The search backup holds the loaded list.
    EXPECT_EQ(tskMgr().backupTasks.size(), 6);
}

TEST_F(StartupTest, CellsShowTheTextsOfEachLayout) {
    startWithFixture();
    struct Case {
        QString name;
        int column;
        QString text;
    };
    using M = TaskTableModel;
    // Dates appear in the locale's short form, so the file's 03/15/24 reads 3/15/24. A description
    // of several lines is cut to its first: "Numbers for Q1", a line break and "and the forecast"
    // become "Numbers for Q1...".
    const Case cases[] = {
        {"Quarterly report", M::DateColumn, "3/15/24"},
        {"Quarterly report", M::StartTimeColumn, "08:05"},
        {"Quarterly report", M::EndTimeColumn, "17:00"},
        {"Quarterly report", M::ClientColumn, "Acme"},
        {"Quarterly report", M::TeamMemberColumn, "Alice"},
        {"Quarterly report", M::DescColumn, "Numbers for Q1..."},
        {"Quarterly report", M::StatusColumn, "Open"},
        {"Quarterly report", M::PriorityColumn, "High"},
        {"Quarterly report", M::DueColumn, "3/20/24"},
        {"Quarterly report", M::KeyColumn, quarterlyKey},
        {"Call supplier", M::StatusColumn, "Closed"},
        {"Call supplier", M::StartTimeColumn, "09:30"},
        {"Call supplier", M::ClientColumn, ""},
        // Shorter layouts take the default times the 18-field record left.
        {"Plan holidays", M::StartTimeColumn, "09:30"},
        {"Plan holidays", M::EndTimeColumn, "10:00"},
        {"Plan holidays", M::KeyColumn, holidaysKey},
        {"Plan holidays", M::DescColumn, "Team calendar"},
        {"Water plants", M::DateColumn, "4/2/24"},
        {"Order toner", M::EndTimeColumn, "10:00"},
        {"Order toner", M::TeamMemberColumn, ""},
    };
    for (const Case& c : cases) {
        // Looking the row up by name keeps the cases independent of the sort order. The ASSERT
        // stops before a row of -1 would yield an invalid index.
        const int row = rowOf(c.name);
        ASSERT_GE(row, 0) << c.name.toStdString();
        EXPECT_EQ(model()->index(row, c.column).data().toString(), c.text)
            << c.name.toStdString() << " column " << c.column;
    }
    // The 12-field and the 21-field records got new keys.
    for (const QString& name : {QStringLiteral("Water plants"), QStringLiteral("Order toner")}) {
        const QString key = model()->index(rowOf(name), M::KeyColumn).data().toString();
        // 32 hex digits and 4 hyphens make 36 characters, so a key in braces (38) would fail.
        // fromString() gives a null id for malformed text.
        EXPECT_EQ(key.size(), 36);
        EXPECT_EQ(key, key.toUpper());
        EXPECT_FALSE(QUuid::fromString(key).isNull());
        EXPECT_NE(key, "0E984725-C51C-4BF4-9960-E1C80E27ABA0");
    }
}

TEST_F(StartupTest, KeysMadeAtStartAreWrittenOnceSoTheNextStartFindsThem) {
    startWithFixture();
    QStringList keys = column(TaskTableModel::KeyColumn);
    // Sorted here and after the restart, so that the comparison is about the keys and not about
    // the row order.
    keys.sort();
    // Rewritten once, in the file's own order, every record with the key it got.
    const QByteArray file = taskFileBytes();
    EXPECT_EQ(file.count('^'), 6);
    // A record has 20 fields with 19 bars between them, so six records hold 114. A shorter layout
    // that had been left as it was would lower the count.
    EXPECT_EQ(file.count('|'), 6 * 19);
    // The table begins with "Plan holidays" of 12/24/23, yet the file still begins with the March
    // record: writing the new keys does not carry the start's sorting into the file.
    EXPECT_TRUE(file.startsWith("03/15/24|Quarterly report|")) << file.toStdString();
    for (const QString& key : std::as_const(keys)) {
        // The bars on both sides make sure the key fills a whole field and is not part of a longer
        // text.
        EXPECT_TRUE(file.contains('|' + key.toUtf8() + '|')) << key.toStdString();
    }

    // The next start finds the same keys and, as none is new, writes nothing.
    window.reset();
    // The manager keeps its lists when the window goes. Emptying both makes the second start take
    // the keys from the file, not from memory.
    tskMgr().tasks.clear();
    tskMgr().backupTasks.clear();
    // A time far in the past makes any write visible, since writing would move it to the present.
    // Comparing two recent times could miss a quick rewrite.
    const QDateTime longAgo(QDate(2020, 1, 1), QTime(12, 0));
    {
        QFile written(taskFilePath());
        // ReadWrite keeps the content, which WriteOnly would truncate, and setFileTime() needs an
        // open file. The block closes it before the window starts.
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    start();
    QStringList again = column(TaskTableModel::KeyColumn);
    again.sort();
    EXPECT_EQ(again, keys);
    EXPECT_EQ(QFileInfo(taskFilePath()).lastModified(), longAgo);
}

TEST_F(StartupTest, FirstStartWithoutATaskFileShowsAnEmptyTable) {
    start();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(window->viewSelection->currentIndex(), 0);
    EXPECT_EQ(selectionButtons(), allDisabled());
    EXPECT_TRUE(dialogs.requests.empty());
    // With no record there is no key to make, so the start has no reason to write and leaves no
    // empty file behind.
    EXPECT_FALSE(QFile::exists(taskFilePath()));
}

TEST_F(StartupTest, WindowKeepsItsMinimumSizeAndLargeRows) {
    start();
    EXPECT_EQ(window->minimumSize(), QSize(1040, 430));
    // Qt bounds a resize by the minimum size, so asking for 500 x 200 must still leave at least
    // 1040 x 430.
    window->resize(500, 200);
    EXPECT_GE(window->width(), 1040);
    EXPECT_GE(window->height(), 430);
    EXPECT_GE(table()->verticalHeader()->defaultSectionSize(), 32);
}

TEST_F(StartupTest, DateColumnsShowTheLocalesLongestShortDatesWhole) {
    // A default-constructed QLocale is a copy of the current default, kept here to be tried last
    // and put back at the end.
    const QLocale before;
    // Month names, long numeric forms and digits of another script.
    for (const QLocale& locale : {QLocale::c(), QLocale(QStringLiteral("hu_HU")),
                                  QLocale(QStringLiteral("as_IN")), before}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The default changes before start() so that the window built there already meets the new
        // locale.
        QLocale::setDefault(locale);
        window.reset();
        // Without this the twelve tasks of the previous locale would stay in the shared manager
        // and break the row count.
        tskMgr().tasks.clear();
        for (int month = 1; month <= 12; ++month) {
            // Day 28 exists in every month and has two digits, so the twelve dates cover each
            // month name at its longer form.
            const QDateTime day(QDate(2026, month, 28), QTime(9, 0));
            tskMgr().addTask({}, day, QStringLiteral("Task %1").arg(month), "", TaskColor{}, day, 0,
                             0, "Open", "Low", false, 9, 0, 10, 0, "", "");
        }
        start();
        ASSERT_EQ(model()->rowCount(), 12);
        for (const int column : {TaskTableModel::DateColumn, TaskTableModel::DueColumn}) {
            for (int row = 0; row < 12; ++row) {
                const QModelIndex cell = model()->index(row, column);
                // The size hint is the width the cell's text asks for; a narrower column would cut
                // the date short.
                EXPECT_LE(table()->sizeHintForIndex(cell).width(), table()->columnWidth(column))
                    << cell.data().toString().toStdString();
            }
        }
    }
    QLocale::setDefault(before);
}

TEST_F(StartupTest, RowsTakeTheTaskColourWithReadableTextAndOnlyVerticalGridLines) {
    startWithFixture();
    const int orange = rowOf("Quarterly report");
    const int blue = rowOf("Call supplier");
    using M = TaskTableModel;
    EXPECT_EQ(model()->index(orange, M::DueColumn).data(Qt::BackgroundRole).value<QColor>(),
              QColor::fromRgbF(1.0, 0.5, 0.0, 1.0));
    // The text colour follows the brightness of the task colour: black on the orange row, white on
    // the blue one.
    EXPECT_EQ(model()->index(orange, M::DueColumn).data(Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::black));
    EXPECT_EQ(model()->index(blue, M::DueColumn).data(Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::white));

    // What is painted: the colour fills the cell up to its lower edge (no horizontal line), and
    // the cell's right edge carries the grid line.
    const QImage shot = table()->viewport()->grab().toImage();
    const QRect cell = table()->visualRect(model()->index(orange, M::DueColumn));
    const QColor fill = QColor::fromRgbF(1.0, 0.5, 0.0, 1.0);
    // Allows 2 steps of 255 per channel, because a value such as 0.5 falls between 127 and 128 and
    // may be rounded either way.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    // QRect::right() is the last pixel column inside the cell, where the grid line runs; three
    // pixels further left only the fill should show.
    const int x = cell.right() - 3;
    EXPECT_TRUE(near(shot.pixelColor(x, cell.center().y()), fill));
    // bottom() is likewise the cell's last pixel row, where a horizontal grid line would show.
    EXPECT_TRUE(near(shot.pixelColor(x, cell.bottom()), fill));
    EXPECT_TRUE(near(shot.pixelColor(x, cell.top()), fill));
    // Filled from the table so that lineColor() works from the table's own palette and the
    // expected colour is not fixed in the test.
    QStyleOptionViewItem option;
    option.initFrom(table());
    option.widget = table();
    EXPECT_TRUE(near(shot.pixelColor(cell.right(), cell.center().y()),
                     GridLineDelegate::lineColor(option)));
}

TEST_F(StartupTest, EachViewListsItsTasks) {
    startWithFixture();
    // In start date order, as view 6 lists them; the other expectations are cut from this list and
    // keep its order.
    const QStringList all = {"Plan holidays",    "Call supplier", "Archive mails",
                             "Quarterly report", "Water plants",  "Order toner"};
    // Works on a copy, so one case cannot shorten the list for the next.
    auto without = [&](const QStringList& out) {
        QStringList list = all;
        for (const QString& name : out) {
            list.removeAll(name);
        }
        return list;
    };
    // Two tasks tell the views apart: "Archive mails" is hidden and "Call supplier" is closed.
    // View 1 drops both, view 0 only the hidden one and view 7 only the closed one. View 9 is for
    // tasks due today, of which the fixture has none.
    const std::vector<std::pair<int, QStringList>> cases = {
        {0, without({"Archive mails"})},
        {1, without({"Archive mails", "Call supplier"})},
        {2, {"Call supplier"}},
        {3, {"Archive mails"}},
        {4, {"Archive mails"}},
        {5, {}},
        {6, all},
        {7, without({"Call supplier"})},
        {8, {"Call supplier"}},
        {9, {}},
    };
    for (const auto& [view, expected] : cases) {
        // The cases run in rising order, so each step after the first is a single press of the
        // Down key.
        chooseView(view);
        EXPECT_EQ(names(), expected) << "view " << view;
    }
    EXPECT_EQ(window->viewSelection->itemText(6), "Global-All");
    // A view change writes nothing.
    EXPECT_EQ(taskFileBytes(), startedFile);
}

TEST_F(StartupTest, DueTodayListsATaskAddedForToday) {
    startWithFixture();
    // The view is chosen while it is still empty, so the task can only appear through the reload
    // posted below.
    chooseView(9);
    const QDateTime now = QDateTime::currentDateTime();
    tskMgr().addTask({}, now, "Pay rent", "", TaskColor::white(), now, 0, 0, "Open", "Low", false,
                     9, 0, 9, 15, "", "");
    NotificationCenter::defaultCenter().post(Notification::reload);
    EXPECT_EQ(names(), QStringList({"Pay rent"}));
}

TEST_F(StartupTest, HeadingClicksSortAscendingThenDescendingAndWriteNothing) {
    startWithFixture();
    QHeaderView* header = table()->horizontalHeader();
    auto clickHeading = [&](int column) {
        // Aims at the middle of the heading, because a press near its edge could start a column
        // resize instead of a sort.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    // Selected before sorting, so the checks below can tell whether the highlight follows the task
    // or stays at the old row number.
    clickTask("Water plants");

    clickHeading(TaskTableModel::NameColumn);
    EXPECT_EQ(names(), QStringList({"Call supplier", "Order toner", "Plan holidays",
                                    "Quarterly report", "Water plants"}));
    EXPECT_EQ(header->sortIndicatorSection(), TaskTableModel::NameColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The highlighted task stays highlighted and selected, at its new row.
    EXPECT_EQ(highlightedRow(), rowOf("Water plants"));
    EXPECT_EQ(tskMgr().getSelectedTask().name, "Water plants");

    // A second click on the same heading turns the order round.
    clickHeading(TaskTableModel::NameColumn);
    EXPECT_EQ(names(), QStringList({"Water plants", "Quarterly report", "Plan holidays",
                                    "Order toner", "Call supplier"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Sorting changes only the order in memory; the file is still byte for byte what the start
    // left.
    EXPECT_EQ(taskFileBytes(), startedFile);

    // The order reaches the file with the next write.
    NotificationCenter::defaultCenter().post(Notification::reload);
    const QByteArray file = taskFileBytes();
    // Compares byte positions: the record written earlier has the smaller one.
    EXPECT_LT(file.indexOf("Water plants"), file.indexOf("Quarterly report"));
    EXPECT_LT(file.indexOf("Order toner"), file.indexOf("Call supplier"));
}

TEST_F(StartupTest, ReloadFromAnotherWindowRewritesTheFileAndDisablesTheButtons) {
    startWithFixture();
    clickTask("Quarterly report");
    EXPECT_EQ(selectionButtons(), allEnabled());

    NotificationCenter::defaultCenter().post(Notification::reload);
    EXPECT_EQ(selectionButtons(), allDisabled());
    // Still highlighted, and still the task the commands act on.
    EXPECT_EQ(highlightedRow(), rowOf("Quarterly report"));
    // Compared by key, since a name need not be unique.
    EXPECT_EQ(tskMgr().getSelectedTask().key, quarterlyKey);
    // Rewritten in the current layout, in the sorted order.
    const QByteArray file = taskFileBytes();
    EXPECT_EQ(file.count('^'), 6);
    EXPECT_EQ(file.count('|'), 6 * 19);
    // The start left the file beginning with the 03/15/24 record. This write follows the list
    // instead, so the earliest start date comes first.
    EXPECT_TRUE(file.startsWith("12/24/23|Plan holidays|"));

    // Selecting another row enables them again.
    clickTask("Plan holidays");
    EXPECT_EQ(selectionButtons(), allEnabled());
}

TEST_F(StartupTest, UpdateShowsTheLastCloudMessage) {
    start();
    // Setting the message alone changes nothing on screen; the label takes it over when "update"
    // is posted.
    tskMgr().lastMessage = "-iCloud:User is NOT Logged In-";
    NotificationCenter::defaultCenter().post(Notification::update);
    EXPECT_EQ(window->statusMessageLabel->text(), "-iCloud:User is NOT Logged In-");
    // A second post must not blank the label, so showing the message does not use it up.
    NotificationCenter::defaultCenter().post(Notification::update);
    EXPECT_EQ(window->statusMessageLabel->text(), "-iCloud:User is NOT Logged In-");
    tskMgr().lastMessage.clear();
    // Once the manager's message is empty, the same post clears the label.
    NotificationCenter::defaultCenter().post(Notification::update);
    EXPECT_TRUE(window->statusMessageLabel->text().isEmpty());
}

TEST_F(StartupTest, EveryControlHasAnAccessibleName) {
    start();
    // findChildren() searches the whole tree, so controls inside nested containers are checked
    // too.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QTableView*>(w);
        // isVisibleTo() passes over controls that are hidden on purpose. The "qt_" prefix marks
        // widgets Qt creates inside its own controls, such as a scroll area's viewport.
        if (control && w->isVisibleTo(window.get()) && !w->objectName().startsWith("qt_")) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

} // namespace
