/*
 * Drives the dialog that adds a task: the form it opens with, the checks on dates and colours, the
 * reset, and what reaches the task manager. The tests open a dialog through the fixture, fill its
 * widgets by typing or by setting values, then click Add and read the first entry of
 * tskMgr().tasks. Messages are recorded by a scripted presenter, and an observer counts the reload
 * notifications. Anything the dialog takes over on opening, such as default times, appearance or
 * directory names, has to be set before open().
 */
#include "EditorTestSupport.h"

#include "common/ColorWell.h"
#include "editor/ViewControllerAdd.h"
#include "model/TaskManager.h"
#include "services/DocumentsFolder.h"
#include "services/Preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// Keeps the dialog alive after it closes, so that tests can still read its widgets and its result.
class AddTaskDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs.allowUnscripted = true;
        // Notes at the moment of the post whether the dialog is still visible, which a check made
        // after the click could no longer tell.
        NotificationCenter::defaultCenter().addObserver(Notification::reload, nullptr, [this] {
            ++reloads;
            dialogVisibleAtReload = dialog && dialog->isVisible();
        });
    }
    // The observer captures this, so it must be gone before the fixture is destroyed.
    void TearDown() override { NotificationCenter::defaultCenter().removeAllObservers(); }

    // Replaces any earlier dialog, so a test may call it more than once. The window has to be
    // active before keys are sent, because focus and the end of editing depend on it.
    void open() {
        dialog = std::make_unique<ViewControllerAdd>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        settle();
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    template <class T> T* child(const char* name) {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QDateTimeEdit* startDate() { return child<QDateTimeEdit>("dtTaskDate"); }
    QDateTimeEdit* dueDate() { return child<QDateTimeEdit>("dtTaskDueDate"); }
    ColorWell* well() { return child<ColorWell>("color"); }
    QPlainTextEdit* description() { return child<QPlainTextEdit>("txtTaskDescription"); }
    // The date part is just a filler to make a complete QDateTime; the tests read back the time
    // alone.
    void typeTime(const char* name, int hour, int minute) {
        auto* picker = child<QDateTimeEdit>(name);
        typeDate(picker, QDateTime(QDate::currentDate(), QTime(hour, minute)));
    }
    // A date chosen in the picker by other means than typing (the calendar, the arrow keys).
    void choose(QDateTimeEdit* picker, const QDateTime& value) {
        picker->setDateTime(value);
        settle();
    }
    TaskColor descriptionTextColor() { return textColorOf(description()); }
    void clickAdd() { QTest::mouseClick(child<QPushButton>("btnAddTask"), Qt::LeftButton); }
    // Stores the preference and nothing more. A dialog that is already open also needs the
    // appearanceChanged notification.
    static void useDarkAppearance() {
        Services::preferences().setValue(TaskManager::appearanceKey, QStringLiteral("Dark"));
    }

    ScriptedDialogPresenter dialogs;
    std::unique_ptr<ViewControllerAdd> dialog;
    int reloads = 0;
    bool dialogVisibleAtReload = false;
};

TEST_F(AddTaskDialog, OpensAsABlankFormWithTheCurrentDefaultTimesAndNoMessage) {
    seedDirectory({QStringLiteral("Acme"), QStringLiteral("Globex")}, {QStringLiteral("Ann")});
    // Uneven values, so that the 9:15 and 18:45 expected below cannot come from some fixed
    // default.
    tskMgr().defaultStartHour = 9;
    tskMgr().defaultStartMin = 15;
    tskMgr().defaultEndHour = 18;
    tskMgr().defaultEndMin = 45;
    open();

    EXPECT_EQ(startDate()->date(), QDate::currentDate());
    EXPECT_EQ(dueDate()->date(), QDate::currentDate());
    EXPECT_EQ(child<QComboBox>("inTaskStatus")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>("inTaskStatus")->currentText(), QStringLiteral("Open"));
    EXPECT_EQ(child<QComboBox>("inTaskStatus")->itemText(1), QStringLiteral("Closed"));
    EXPECT_EQ(child<QComboBox>("inTaskPriority")->currentIndex(), 0);
    EXPECT_TRUE(description()->toPlainText().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("txtTaskName")->text().isEmpty());
    EXPECT_EQ(child<QDateTimeEdit>("startTime")->time(), QTime(9, 15));
    EXPECT_EQ(child<QDateTimeEdit>("endTime")->time(), QTime(18, 45));
    EXPECT_EQ(well()->color(), TaskColor::white());
    EXPECT_EQ(descriptionTextColor(), TaskColor::black());
    // The directory's names are offered, but none is chosen for the user.
    for (const char* name : {"client", "teamMember"}) {
        auto* box = child<QComboBox>(name);
        EXPECT_GT(box->count(), 0) << name;
        EXPECT_EQ(box->currentIndex(), -1) << name;
        EXPECT_TRUE(box->currentText().isEmpty()) << name;
    }
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(reloads, 0);
    EXPECT_GE(dialog->width(), 565);
    EXPECT_EQ(dialog->minimumSize(), QSize(565, 452));
}

TEST_F(AddTaskDialog, AddHandsTheFormToTheTaskManagerPostsReloadAndCloses) {
    seedDirectory({QStringLiteral("Acme")}, {QStringLiteral("Ann")});
    open();
    QTest::keyClicks(child<QLineEdit>("txtTaskName"), QStringLiteral("Quote"));
    description()->setFocus();
    QTest::keyClicks(description(), QStringLiteral("first"));
    QTest::keyClick(description(), Qt::Key_Return);
    QTest::keyClicks(description(), QStringLiteral("second"));
    typeInto(child<QComboBox>("inTaskStatus"), QStringLiteral("Waiting"));
    typeInto(child<QComboBox>("inTaskPriority"), QStringLiteral("High"));
    typeInto(child<QComboBox>("client"), QStringLiteral("Acme"));
    typeInto(child<QComboBox>("teamMember"), QStringLiteral("Nobody"));
    typeTime("startTime", 7, 30);
    // 6:05 lies before the 7:30 start on purpose.
    typeTime("endTime", 6, 5);
    // Both dates are read before the click, because adding blanks the form.
    const QDateTime start = startDate()->dateTime();
    const QDateTime due = dueDate()->dateTime();
    clickAdd();

    ASSERT_EQ(tskMgr().tasks.size(), 1);
    const task& t = tskMgr().tasks.first();
    // The key is 36 characters of upper-case hexadecimal digits and hyphens, with no braces around
    // it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(t.key).hasMatch());
    EXPECT_EQ(t.name, QStringLiteral("Quote"));
    EXPECT_EQ(t.desc, QStringLiteral("first\nsecond"));
    EXPECT_EQ(t.date, start);
    EXPECT_EQ(t.due, due);
    // Typed text is taken as it stands; only an exact item text gives an index.
    EXPECT_EQ(t.status, -1);
    EXPECT_EQ(t.statusName, QStringLiteral("Waiting"));
    EXPECT_EQ(t.priority, 2);
    EXPECT_EQ(t.priorityName, QStringLiteral("High"));
    EXPECT_EQ(t.client, QStringLiteral("Acme"));
    EXPECT_EQ(t.teamMember, QStringLiteral("Nobody"));
    EXPECT_EQ(t.color, TaskColor::white());
    EXPECT_FALSE(t.hidden);
    // An end before the start is accepted as it is, and the times become the new defaults.
    EXPECT_EQ(std::tuple(t.startHour, t.startMin, t.endHour, t.endMin), std::tuple(7, 30, 6, 5));
    EXPECT_EQ(std::tuple(tskMgr().defaultStartHour, tskMgr().defaultStartMin,
                         tskMgr().defaultEndHour, tskMgr().defaultEndMin),
              std::tuple(7, 30, 6, 5));
    // Typed text never joins the lists.
    EXPECT_EQ(child<QComboBox>("inTaskStatus")->count(), 4);
    EXPECT_EQ(child<QComboBox>("teamMember")->findText(QStringLiteral("Nobody")), -1);

    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(dialogVisibleAtReload) << "reload is posted before the dialog closes";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The name is empty again after the add, though the dialog object still exists.
    EXPECT_TRUE(child<QLineEdit>("txtTaskName")->text().isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(AddTaskDialog, WorksWithEmptyListsWhenTheDirectoryCannotBeOpened) {
    // A folder where the store file should be.
    ASSERT_TRUE(QDir().mkpath(applicationDataFolder() + QStringLiteral("/Model")));
    // The directory is opened along with the dialog, so the capture has to surround open().
    testing::internal::CaptureStdout();
    open();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to Add Persistent Store"), std::string::npos);
    EXPECT_EQ(child<QComboBox>("client")->count(), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // With no items to offer, the box still accepts typed text, and the task takes it.
    typeInto(child<QComboBox>("client"), QStringLiteral("Walk-in"));
    clickAdd();
    ASSERT_EQ(tskMgr().tasks.size(), 1);
    EXPECT_EQ(tskMgr().tasks.first().client, QStringLiteral("Walk-in"));
}

TEST_F(AddTaskDialog, AnEmptyNameIsAddedAsItStands) {
    open();
    clickAdd();
    ASSERT_EQ(tskMgr().tasks.size(), 1);
    // QString compares null and empty as equal, so this accepts either.
    EXPECT_EQ(tskMgr().tasks.first().name, QString());
    EXPECT_EQ(tskMgr().tasks.first().status, 0);
    EXPECT_EQ(tskMgr().tasks.first().statusName, QStringLiteral("Open"));
}

TEST_F(AddTaskDialog, DatePickersShowTheShortDateAndKeepTheTimeOfDay) {
    open();
    EXPECT_EQ(startDate()->text(), QLocale().toString(QDate::currentDate(), "M/d/yyyy"));
    EXPECT_EQ(dueDate()->text(), startDate()->text());
    // The picker shows no time, but it holds the one from when the dialog opened.
    const QTime opened = dueDate()->time();

    // The midnight given here is not typed, since the field shows only the date. The task is
    // therefore due on 2 January 2031 at the time the dialog opened, not at 0:00.
    typeDate(dueDate(), at(2031, 1, 2, 0, 0));
    EXPECT_EQ(dueDate()->text(), QStringLiteral("1/2/2031"));
    clickAdd();

    ASSERT_EQ(tskMgr().tasks.size(), 1);
    EXPECT_EQ(tskMgr().tasks.first().due, QDateTime(QDate(2031, 1, 2), opened));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// One change to a form that starts on 10 May 2030 at 9:00 and is due that day at 18:00.
struct DayCheckCase {
    const char* story;
    // True changes the start picker, false the due picker.
    bool changeStart;
    QDateTime chosen;
    QString message; // empty when accepted
};

void PrintTo(const DayCheckCase& c, std::ostream* os) {
    *os << c.story;
}

// Adds the parameter to the dialog fixture, so these cases share its helpers.
class AddTaskDayCheck : public AddTaskDialog, public ::testing::WithParamInterface<DayCheckCase> {};

TEST_P(AddTaskDayCheck, ComparesCalendarDaysAndRevertsARefusedDate) {
    const DayCheckCase& c = GetParam();
    open();
    // An accepted pair on one day, with times of day the pickers keep but do not show: due
    // first, so that the start never lies after it.
    choose(dueDate(), at(2030, 5, 10, 18, 0));
    choose(startDate(), at(2030, 5, 10, 9, 0));
    ASSERT_TRUE(dialogs.texts().isEmpty());

    QDateTimeEdit* changed = c.changeStart ? startDate() : dueDate();
    // Kept with its time of day, because a refusal must bring back the whole value and not just
    // the day.
    const QDateTime before = changed->dateTime();
    choose(changed, c.chosen);

    if (c.message.isEmpty()) {
        EXPECT_TRUE(dialogs.texts().isEmpty()) << c.story;
        EXPECT_EQ(changed->dateTime(), c.chosen) << c.story;
    } else {
        EXPECT_EQ(dialogs.texts(), QStringList{c.message}) << c.story;
        EXPECT_EQ(changed->dateTime(), before) << c.story;
    }
}

// Pairs on both sides of the day boundary. A start at 20:00 passes although it is later than the
// due time of 18:00, because the day is the same; 0:01 on 11 May is refused. Likewise a due time
// of 7:00 passes before the 9:00 start, while 23:59 on 9 May is refused.
INSTANTIATE_TEST_SUITE_P(
    Edges, AddTaskDayCheck,
    ::testing::Values(
        DayCheckCase{"start later in the day than the due time", true, at(2030, 5, 10, 20, 0), {}},
        DayCheckCase{"start one day after the due date", true, at(2030, 5, 11, 0, 1),
                     QStringLiteral("Select a Start Date prior to Due Date")},
        DayCheckCase{
            "due on the start's day, earlier in the day", false, at(2030, 5, 10, 7, 0), {}},
        DayCheckCase{"due one minute before the start's day", false, at(2030, 5, 9, 23, 59),
                     QStringLiteral("Select a Due Date after Start Date")}),
    StoryName());

TEST_F(AddTaskDialog, AfterAResetARefusedStartReturnsToTheStartAcceptedBeforeIt) {
    open();
    typeDate(dueDate(), at(2030, 5, 10, 18, 0));
    typeDate(startDate(), at(2030, 5, 10, 9, 0));
    // Read back from the picker, because typing a date keeps the picker's own time of day and the
    // 9:00 above never gets in.
    const QDateTime accepted = startDate()->dateTime();
    ASSERT_EQ(accepted.date(), QDate(2030, 5, 10));
    QTest::mouseClick(child<QPushButton>("btnReset"), Qt::LeftButton);
    ASSERT_EQ(startDate()->date(), QDate::currentDate());

    // The reset put the due date to today, so a start two days from now is refused.
    typeDate(startDate(), QDateTime::currentDateTime().addDays(2));

    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Select a Start Date prior to Due Date")});
    // The start goes back to 10 May 2030, the last one accepted by the check, and not to the
    // current date that the reset had put there.
    EXPECT_EQ(startDate()->dateTime(), accepted);
}

TEST_F(AddTaskDialog, ATypedDateCountsWhenItsEditingFinishes) {
    for (Finish finish : {Finish::None, Finish::Return}) {
        // Each way of finishing gets a new dialog.
        open();
        typeDate(startDate(), QDateTime::currentDateTime().addDays(3), Finish::None);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << "no check while the date is being typed";

        // Return ends the editing (and presses Add); without it Add ends the editing itself.
        if (finish == Finish::Return) {
            QTest::keyClick(startDate(), Qt::Key_Return);
        } else {
            clickAdd();
        }
        settle();

        // Exactly one message in both cases, so ending the edit and pressing Add do not each
        // report the same date.
        EXPECT_EQ(dialogs.texts(),
                  QStringList{QStringLiteral("Select a Start Date prior to Due Date")});
        EXPECT_EQ(startDate()->date(), QDate::currentDate());
        EXPECT_TRUE(tskMgr().tasks.isEmpty()) << "a refused date stops the add";
        EXPECT_TRUE(dialog->isVisible());
        // Cleared so that the second pass sees its own message alone.
        dialogs.requests.clear();
    }
}

// What a dialog shows under one appearance: the colour of the well before any choice, and the text
// colour that the well has to refuse.
struct ColourCase {
    bool dark;
    TaskColor defaultWell;
    TaskColor textColour;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << (c.dark ? "dark" : "light");
}

class AddTaskColourRule : public AddTaskDialog, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(AddTaskColourRule, RefusesTheDescriptionTextColourAndReturnsToTheLastAcceptedColour) {
    const ColourCase& c = GetParam();
    // Set before open(), so that the dialog starts in the dark appearance.
    if (c.dark) {
        useDarkAppearance();
    }
    open();
    ASSERT_EQ(well()->color(), c.defaultWell);
    ASSERT_EQ(descriptionTextColor(), c.textColour);

    // Nothing has been picked yet, so a refusal falls back to the default of the well. Once red
    // has been accepted, the same refusal falls back to red.
    pickColor(well(), c.textColour);
    EXPECT_EQ(well()->color(), c.defaultWell);

    const TaskColor red = TaskColor::rgba(0.8, 0.1, 0.1, 1.0);
    pickColor(well(), red);
    EXPECT_EQ(well()->color(), red);
    pickColor(well(), c.textColour);
    EXPECT_EQ(well()->color(), red);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << "a refused colour shows no message";
}

TEST_P(AddTaskColourRule, AddingWithoutChoosingAColourGivesTheAppearanceDefault) {
    if (GetParam().dark) {
        useDarkAppearance();
    }
    open();
    clickAdd();
    // The task gets the default itself, white in light and black in dark, and not an empty or
    // missing colour.
    ASSERT_EQ(tskMgr().tasks.size(), 1);
    EXPECT_EQ(tskMgr().tasks.first().color, GetParam().defaultWell);
}

// The two appearances mirror each other: the default well of one is the text colour of the other.
INSTANTIATE_TEST_SUITE_P(
    Appearances, AddTaskColourRule,
    ::testing::Values(ColourCase{false, TaskColor::white(), TaskColor::black()},
                      ColourCase{true, TaskColor::black(), TaskColor::white()}));

TEST_F(AddTaskDialog, AnAppearanceChangeResetsTheWellAndTheColourARefusalReturnsTo) {
    open();
    const TaskColor red = TaskColor::rgba(0.8, 0.1, 0.1, 1.0);
    // Accepted under the light appearance, so without the reset below a refusal would return to
    // it.
    pickColor(well(), red);

    // The preference is stored before the notification is posted, so the dialog finds the new
    // appearance when it reacts.
    useDarkAppearance();
    NotificationCenter::defaultCenter().post(Notification::appearanceChanged);
    EXPECT_EQ(well()->color(), TaskColor::black());
    EXPECT_EQ(descriptionTextColor(), TaskColor::white());

    // The light red of before would be a colour of the other appearance.
    pickColor(well(), TaskColor::white());
    // White is now the text colour and is refused. The well goes to the dark default, not to the
    // red picked earlier.
    EXPECT_EQ(well()->color(), TaskColor::black());
}

TEST_F(AddTaskDialog, ResetRestoresTheDefaultsButKeepsTimesClientAndTeamMember) {
    open();
    QTest::keyClicks(child<QLineEdit>("txtTaskName"), QStringLiteral("Quote"));
    description()->setFocus();
    QTest::keyClicks(description(), QStringLiteral("words"));
    typeInto(child<QComboBox>("inTaskStatus"), QStringLiteral("Closed"));
    typeInto(child<QComboBox>("inTaskPriority"), QStringLiteral("Normal"));
    typeInto(child<QComboBox>("client"), QStringLiteral("Initech"));
    typeInto(child<QComboBox>("teamMember"), QStringLiteral("Bob"));
    typeTime("startTime", 6, 0);
    // Moves the due date well away from today, so that its return to today can be put down to the
    // reset.
    typeDate(dueDate(), at(2031, 1, 2, 3, 4));
    pickColor(well(), TaskColor::rgba(0.1, 0.2, 0.3, 1.0));

    QTest::mouseClick(child<QPushButton>("btnReset"), Qt::LeftButton);

    EXPECT_TRUE(child<QLineEdit>("txtTaskName")->text().isEmpty());
    EXPECT_TRUE(description()->toPlainText().isEmpty());
    EXPECT_EQ(child<QComboBox>("inTaskStatus")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>("inTaskStatus")->currentText(), QStringLiteral("Open"));
    EXPECT_EQ(child<QComboBox>("inTaskPriority")->currentIndex(), 0);
    EXPECT_EQ(startDate()->dateTime(), dueDate()->dateTime()) << "one reading of now";
    EXPECT_EQ(dueDate()->date(), QDate::currentDate());
    EXPECT_EQ(well()->color(), TaskColor::white());
    // The start time keeps the typed 6:00, as do the client and the team member below.
    EXPECT_EQ(child<QDateTimeEdit>("startTime")->time(), QTime(6, 0));
    EXPECT_EQ(child<QComboBox>("client")->currentText(), QStringLiteral("Initech"));
    EXPECT_EQ(child<QComboBox>("teamMember")->currentText(), QStringLiteral("Bob"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// Feeds the typed-text cases that come from typedListCases() to the dialog fixture.
class AddTaskTypedList : public AddTaskDialog,
                         public ::testing::WithParamInterface<TypedListCase> {};

TEST_P(AddTaskTypedList, TakesTheTypedTextUnchanged) {
    const TypedListCase& c = GetParam();
    seedDirectory({QStringLiteral("Acme")}, {QStringLiteral("Anne")});
    open();
    typeAndFinish(child<QComboBox>(c.box), c);
    // Tab merely leaves the box, so Add still has to be clicked. The other ways of finishing have
    // already added the task by now, and a second click would spoil the count of 1.
    if (c.finish == Finish::Tab) {
        clickAdd();
    }

    ASSERT_EQ(tskMgr().tasks.size(), 1) << c.story;
    const task& t = tskMgr().tasks.first();
    // The text must arrive exactly as typed, even where the list holds a similar entry such as
    // "Acme" or "Anne".
    EXPECT_EQ(listText(t, c.box), c.typed) << c.story;
    // No item has this exact text, so a typed status or priority has no index.
    if (c.box == std::string("inTaskStatus")) {
        EXPECT_EQ(t.status, -1) << c.story;
    } else if (c.box == std::string("inTaskPriority")) {
        EXPECT_EQ(t.priority, -1) << c.story;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, AddTaskTypedList, ::testing::ValuesIn(typedListCases()),
                         StoryName());

TEST_F(AddTaskDialog, EscapeClosesWithoutAdding) {
    open();
    QTest::keyClicks(child<QLineEdit>("txtTaskName"), QStringLiteral("Never"));
    // QDialog turns Escape into a rejection, so the typed name is dropped, no task is added and no
    // reload is posted.
    QTest::keyClick(child<QLineEdit>("txtTaskName"), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(tskMgr().tasks.isEmpty());
    EXPECT_EQ(reloads, 0);
}

} // namespace
