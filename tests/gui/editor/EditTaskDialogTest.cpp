/*
 * Drives ViewControllerEdit with simulated keys and clicks and checks what reaches the task list,
 * the clipboard, the share presenter and the notification centre. The fixture fills the shared
 * task manager, selects a task by key and only then builds the dialog. Tests reach widgets by
 * object name, act on them as a user would, and read the outcome back from the manager by key.
 * Messages are read from the scripted presenter, while reload and share are logged in one list so
 * that their order can be compared. Parameterised suites cover the date limits, text typed into
 * the lists, and a task list that changes while the dialog is open.
 */
#include "EditorTestSupport.h"

#include "common/ColorWell.h"
#include "editor/ViewControllerEdit.h"
#include "model/TaskManager.h"
#include "services/Preferences.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// Neither black nor white, because those are the text colours the well refuses in the light and
// dark appearance. A stored task must start with a colour that is accepted in both.
const TaskColor sky = TaskColor::rgba(0.2, 0.5, 0.9, 1.0);

// A task as the task file or an earlier dialog left it.
task stored(const QString& key, const QString& name) {
    // The hours in date and due (9:00 and 18:00) differ from the separate start and end times
    // (7:45 and 16:10), so a mix-up between the two pairs shows in a test. The description has two
    // lines to catch a lost line break.
    return task{.key = key,
                .date = at(2030, 5, 10, 9, 0),
                .name = name,
                .desc = QStringLiteral("first line\nsecond line"),
                .client = QStringLiteral("Gone Client"),
                .teamMember = QStringLiteral("Ann"),
                .color = sky,
                .due = at(2030, 5, 10, 18, 0),
                .status = 0,
                .priority = 1,
                .statusName = QStringLiteral("Open"),
                .priorityName = QStringLiteral("Normal"),
                .hidden = false,
                .startHour = 7,
                .startMin = 45,
                .endHour = 16,
                .endMin = 10};
}

// addTask takes each field by position, and several neighbours share a type: swapping statusName
// and priorityName, or client and teamMember, would still compile.
void add(const task& t) {
    tskMgr().addTask(t.key, t.date, t.name, t.desc, t.color, t.due, t.status, t.priority,
                     t.statusName, t.priorityName, t.hidden, t.startHour, t.startMin, t.endHour,
                     t.endMin, t.client, t.teamMember);
}

// Gives null when no task has the key. The pointer leads into the manager's list, so look the task
// up again after a step that may change that list.
const task* find(const QString& key) {
    for (const task& t : tskMgr().fullList()) {
        if (t.key == key) {
            return &t;
        }
    }
    return nullptr;
}

// Members are destroyed in reverse order of declaration, so the dialog goes before the two
// presenters it may call. Keep `dialog` declared after them.
class EditTaskDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // No test here scripts an answer; those that care about messages check the recorded texts
        // afterwards.
        dialogs.allowUnscripted = true;
        // Visibility is sampled inside the observer because the order of closing and posting can't
        // be told once the click has returned. The null check covers a reload posted before openOn
        // has made the dialog. Each further reload overwrites the flag.
        NotificationCenter::defaultCenter().addObserver(Notification::reload, nullptr, [this] {
            events << QStringLiteral("reload");
            dialogVisibleAtReload = dialog && dialog->isVisible();
        });
        share.onShare = [this] { events << QStringLiteral("share"); };
    }
    // The observer captures `this`, so it has to go before the fixture's members are destroyed;
    // TearDown runs while they are still alive.
    void TearDown() override { NotificationCenter::defaultCenter().removeAllObservers(); }

    // Adds the tasks, selects the one with `key` as the main window does, and opens the dialog.
    void openOn(const QList<task>& tasks, const QString& key) {
        for (const task& t : tasks) {
            add(t);
        }
        // The selection comes before the constructor because the dialog takes its task from it. A
        // key that matches no task gives the blank dialog.
        tskMgr().setSelected(key);
        dialog = std::make_unique<ViewControllerEdit>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        // Simulated typing depends on keyboard focus, which needs an active window. ASSERT_TRUE
        // returns from the enclosing function on failure, so this helper has to stay void.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        settle();
    }
    template <class T> T* child(const char* name) {
        // findChild matches both type and name, so a renamed widget and one of another class both
        // give null. EXPECT is used because ASSERT can't be used in a function that returns a
        // value.
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QDateTimeEdit* startDate() { return child<QDateTimeEdit>("dtTaskDate"); }
    QDateTimeEdit* dueDate() { return child<QDateTimeEdit>("dtTaskDueDate"); }
    ColorWell* well() { return child<ColorWell>("color"); }
    QLineEdit* name() { return child<QLineEdit>("txtTaskName"); }
    QPlainTextEdit* description() { return child<QPlainTextEdit>("txtTaskDescription"); }
    QComboBox* list(const char* objectName) { return child<QComboBox>(objectName); }
    void rename(const QString& text) {
        name()->setFocus();
        // With the old text selected the first key replaces it; otherwise the new name would be
        // inserted into the old one. Keystrokes are used because setText does not emit textEdited
        // as a user's typing does.
        name()->selectAll();
        QTest::keyClicks(name(), text);
    }
    void click(const char* button) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        // Runs work the click has queued, so the checks that follow see its result.
        settle();
    }

    ScriptedDialogPresenter dialogs;
    RecordingSharePresenter share;
    std::unique_ptr<ViewControllerEdit> dialog;
    QStringList events;
    bool dialogVisibleAtReload = false;
};

TEST_F(EditTaskDialog, OpensOnTheSelectedTaskShowingEveryFieldWithoutAMessage) {
    // The directory has to be filled before the dialog opens, as its lists are read then. Bob is
    // stored before Ann, so Ann is expected at index 1; a list sorted by name would put her at 0.
    seedDirectory({QStringLiteral("Acme")}, {QStringLiteral("Bob"), QStringLiteral("Ann")});
    task t = stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"));
    // A start after the due date, as a file may hold it: filling the pickers checks nothing.
    t.date = at(2030, 5, 12, 10, 0);
    t.due = at(2030, 5, 11, 9, 30);
    // The status number doubles as the index in the status list, so 2 has to select the third
    // item, whose text is the status name.
    t.status = 2;
    t.statusName = QStringLiteral("In Progress");
    // The wanted task is second, so a dialog that simply took the first one would show "Other" and
    // fail.
    openOn({stored(QStringLiteral("KEY-A"), QStringLiteral("Other")), t}, QStringLiteral("KEY-B"));

    EXPECT_EQ(name()->text(), QStringLiteral("Boiler"));
    EXPECT_EQ(description()->toPlainText(), t.desc);
    EXPECT_EQ(well()->color(), sky);
    EXPECT_EQ(startDate()->dateTime(), t.date);
    EXPECT_EQ(dueDate()->dateTime(), t.due);
    EXPECT_EQ(list("inTaskStatus")->currentIndex(), 2);
    EXPECT_EQ(list("inTaskStatus")->currentText(), QStringLiteral("In Progress"));
    EXPECT_EQ(list("inTaskPriority")->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(child<QDateTimeEdit>("startTime")->time(), QTime(7, 45));
    EXPECT_EQ(child<QDateTimeEdit>("endTime")->time(), QTime(16, 10));
    // A client no longer in the directory is still shown; a known one is its item.
    EXPECT_EQ(list("client")->currentText(), QStringLiteral("Gone Client"));
    // An index of -1 means the editable box shows text that belongs to none of its items.
    EXPECT_EQ(list("client")->currentIndex(), -1);
    EXPECT_EQ(list("teamMember")->currentText(), QStringLiteral("Ann"));
    EXPECT_EQ(list("teamMember")->currentIndex(), 1);
    EXPECT_EQ(child<QLabel>("keyLabel")->text(), QStringLiteral("KEY-B"));
    EXPECT_EQ(textColorOf(description()), TaskColor::black());
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(dialog->minimumSize(), QSize(565, 613));
}

TEST_F(EditTaskDialog, SaveWritesTheFormIntoTheTaskAndKeepsWhatTheUserDidNotTouch) {
    task t = stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"));
    // stored() leaves hidden false, so a save that built a fresh task instead of updating this one
    // would lose the true set here.
    t.hidden = true;
    // A status name of an older list: no item of today's list, and no valid index.
    t.status = 7;
    t.statusName = QStringLiteral("Waiting on parts");
    const task other = stored(QStringLiteral("KEY-A"), QStringLiteral("Other"));
    openOn({other, t}, QStringLiteral("KEY-B"));
    ASSERT_EQ(list("inTaskStatus")->currentText(), QStringLiteral("Waiting on parts"));

    rename(QStringLiteral("Boiler service"));
    // Typing the full text of an item also has to change the number: the priority goes from 1
    // (Normal) to 2 (High).
    typeInto(list("inTaskPriority"), QStringLiteral("High"));
    // Only the time matters here; the date merely completes the QDateTime that typeDate expects.
    typeDate(child<QDateTimeEdit>("startTime"), at(2030, 1, 1, 6, 30));
    click("btnEditTask");

    const task* saved = find(QStringLiteral("KEY-B"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name, QStringLiteral("Boiler service"));
    EXPECT_TRUE(saved->hidden);
    EXPECT_EQ(saved->status, 7);
    EXPECT_EQ(saved->statusName, QStringLiteral("Waiting on parts"));
    EXPECT_EQ(saved->priority, 2);
    EXPECT_EQ(saved->priorityName, QStringLiteral("High"));
    EXPECT_EQ(saved->client, QStringLiteral("Gone Client"));
    EXPECT_EQ(saved->desc, t.desc);
    EXPECT_EQ(saved->date, t.date);
    EXPECT_EQ(saved->due, t.due);
    EXPECT_EQ(saved->color, sky);
    EXPECT_EQ(std::tuple(saved->startHour, saved->startMin), std::tuple(6, 30));
    // Saving also makes the dialog's times the manager's defaults: 6:30 was typed, and 16:10 is
    // the untouched end time of the task.
    EXPECT_EQ(std::tuple(tskMgr().defaultStartHour, tskMgr().defaultStartMin,
                         tskMgr().defaultEndHour, tskMgr().defaultEndMin),
              std::tuple(6, 30, 16, 10));
    EXPECT_EQ(find(QStringLiteral("KEY-A"))->name, QStringLiteral("Other"));
    EXPECT_EQ(tskMgr().fullList().size(), 2);

    // The whole list is compared, so a second reload or a stray share would fail too.
    EXPECT_EQ(events, QStringList{QStringLiteral("reload")});
    EXPECT_FALSE(dialogVisibleAtReload) << "the dialog closes before it posts reload";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(EditTaskDialog, OpenedWithoutASelectionItShowsABlankTaskAndSavingChangesNoTask) {
    openOn({stored(QStringLiteral("KEY-A"), QStringLiteral("A"))}, QStringLiteral("no such key"));
    EXPECT_TRUE(name()->text().isEmpty());
    EXPECT_TRUE(child<QLabel>("keyLabel")->text().isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty());

    rename(QStringLiteral("Written nowhere"));
    typeDate(child<QDateTimeEdit>("endTime"), at(2030, 1, 1, 19, 20));
    click("btnEditTask");

    // A size of 1 shows that the blank form wasn't added as a new task either.
    ASSERT_EQ(tskMgr().fullList().size(), 1);
    EXPECT_EQ(find(QStringLiteral("KEY-A"))->name, QStringLiteral("A"));
    // Only the default times take the dialog's times.
    EXPECT_EQ(std::tuple(tskMgr().defaultEndHour, tskMgr().defaultEndMin), std::tuple(19, 20));
}

TEST_F(EditTaskDialog, ClosingOtherThanBySaveDiscardsTheChanges) {
    openOn({stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"))}, QStringLiteral("KEY-B"));
    rename(QStringLiteral("Never saved"));
    // QLineEdit leaves Escape unhandled, so the key travels up to the dialog, which QDialog then
    // rejects.
    QTest::keyClick(name(), Qt::Key_Escape);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(find(QStringLiteral("KEY-B"))->name, QStringLiteral("Boiler"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(EditTaskDialog, DatePickersShowTheShortDateAndKeepTheStoredTimeOfDay) {
    task t = stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"));
    t.date = at(2030, 5, 10, 14, 23);
    t.due = at(2030, 12, 1, 8, 5);
    openOn({t}, QStringLiteral("KEY-B"));
    EXPECT_EQ(startDate()->text(), QStringLiteral("5/10/2030"));
    EXPECT_EQ(dueDate()->text(), QStringLiteral("12/1/2030"));

    // The midnight passed in is never typed, because the picker shows no time sections. The stored
    // 8:05 therefore stays, and the saved due date is 1/2/2031 at 8:05.
    typeDate(dueDate(), at(2031, 1, 2, 0, 0));
    EXPECT_EQ(dueDate()->text(), QStringLiteral("1/2/2031"));
    click("btnEditTask");

    const task* saved = find(QStringLiteral("KEY-B"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->date, t.date);
    EXPECT_EQ(saved->due, at(2031, 1, 2, 8, 5));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// One edit of one date picker. The stored pair has to be in valid order, and the typed day has to
// differ from the stored one, or putting the date back could not be told from accepting it.
struct InstantCase {
    const char* story;
    QDateTime storedStart;
    QDateTime storedDue;
    bool changeStart;
    QDate typed;     // the picker keeps the stored time of day
    QString message; // empty when accepted
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// InstantCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const InstantCase& c, std::ostream* os) {
    *os << c.story;
}

class EditTaskInstantCheck : public EditTaskDialog,
                             public ::testing::WithParamInterface<InstantCase> {};

TEST_P(EditTaskInstantCheck, ComparesToTheInstantAndPutsBackTheStoredDate) {
    const InstantCase& c = GetParam();
    task t = stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"));
    t.date = c.storedStart;
    t.due = c.storedDue;
    openOn({t}, QStringLiteral("KEY-B"));
    QDateTimeEdit* changed = c.changeStart ? startDate() : dueDate();
    // Read from the picker once the dialog is open: it supplies both the time an accepted date
    // keeps and the full value a refusal has to restore.
    const QDateTime before = changed->dateTime();

    typeDate(changed, QDateTime(c.typed, QTime(0, 0)));

    if (c.message.isEmpty()) {
        EXPECT_TRUE(dialogs.texts().isEmpty()) << c.story;
        EXPECT_EQ(changed->dateTime(), QDateTime(c.typed, before.time())) << c.story;
    } else {
        // Exactly one message is expected, although the date is typed section by section and the
        // picker may pass through other dates on the way.
        EXPECT_EQ(dialogs.texts(), QStringList{c.message}) << c.story;
        EXPECT_EQ(changed->dateTime(), before) << c.story;
    }
}

// Each typed date puts start and due on 10 May, so only the time decides. Due 8:59 against start
// 9:00 is refused and goes back to 11 May; due 9:00 is accepted, as equal instants are allowed.
// Start 18:01 against due 18:00 is refused and goes back to 9 May. Comparing days alone would
// accept all four.
INSTANTIATE_TEST_SUITE_P(
    Edges, EditTaskInstantCheck,
    ::testing::Values(InstantCase{"due a minute before the start, on its day",
                                  at(2030, 5, 10, 9, 0), at(2030, 5, 11, 8, 59), false,
                                  QDate(2030, 5, 10),
                                  QStringLiteral("Select a Due Date after Start Date")},
                      InstantCase{"due at the start's instant",
                                  at(2030, 5, 10, 9, 0),
                                  at(2030, 5, 11, 9, 0),
                                  false,
                                  QDate(2030, 5, 10),
                                  {}},
                      InstantCase{"start a minute after the due time, on its day",
                                  at(2030, 5, 9, 18, 1), at(2030, 5, 10, 18, 0), true,
                                  QDate(2030, 5, 10),
                                  QStringLiteral("Select a Start Date prior to Due Date")},
                      InstantCase{"start at the due instant",
                                  at(2030, 5, 9, 18, 0),
                                  at(2030, 5, 10, 18, 0),
                                  true,
                                  QDate(2030, 5, 10),
                                  {}}),
    StoryName());

TEST_F(EditTaskDialog, AnAcceptedDateBecomesTheValueARefusalPutsBack) {
    task t = stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"));
    t.date = at(2030, 5, 8, 9, 0);
    t.due = at(2030, 5, 10, 8, 0);
    openOn({t}, QStringLiteral("KEY-B"));
    // 9 May at 9:00 lies before the due instant, 10 May at 8:00, and is accepted. The next entry,
    // 10 May at 9:00, is an hour too late, so the picker returns to 9 May and not to the stored 8
    // May.
    typeDate(startDate(), at(2030, 5, 9, 0, 0));
    typeDate(startDate(), at(2030, 5, 10, 0, 0));

    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Select a Start Date prior to Due Date")});
    EXPECT_EQ(startDate()->dateTime(), at(2030, 5, 9, 9, 0));
}

TEST_F(EditTaskDialog, TheColourRuleAndTheLastAcceptedColourFollowTheAppearance) {
    openOn({stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"))}, QStringLiteral("KEY-B"));
    pickColor(well(), TaskColor::black());
    EXPECT_EQ(well()->color(), sky) << "the text colour is refused; the task's colour returns";

    // The preference is written before the notification is posted, so an observer that reads it
    // finds the new appearance.
    Services::preferences().setValue(TaskManager::appearanceKey, QStringLiteral("Dark"));
    NotificationCenter::defaultCenter().post(Notification::appearanceChanged);
    EXPECT_EQ(well()->color(), sky.inverted());
    EXPECT_EQ(textColorOf(description()), TaskColor::white());

    // Refused now, the well returns to the inverted colour, never to the light one.
    pickColor(well(), TaskColor::white());
    EXPECT_EQ(well()->color(), sky.inverted());
    // A refused colour is put back silently, unlike a refused date, which brings a message.
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(EditTaskDialog, ResetRestoresTheStoredFieldsButNotTimesClientOrTeamMember) {
    task t = stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"));
    // No list item stands behind this number and name, so the reset has to restore the text itself
    // and can't rely on selecting an index.
    t.status = 9;
    t.statusName = QStringLiteral("Waiting on parts");
    openOn({t}, QStringLiteral("KEY-B"));
    rename(QStringLiteral("Changed"));
    description()->setFocus();
    QTest::keyClicks(description(), QStringLiteral(" more"));
    pickColor(well(), TaskColor::rgba(0.9, 0.9, 0.1, 1.0));
    // The due date moves first. With the due date still at 10 May, a start of 20 May would be
    // refused with a message, and the check for no messages would fail.
    typeDate(dueDate(), at(2030, 6, 1, 12, 0));
    typeDate(startDate(), at(2030, 5, 20, 12, 0));
    typeInto(list("inTaskStatus"), QStringLiteral("Closed"));
    typeInto(list("inTaskPriority"), QStringLiteral("Low"));
    typeDate(child<QDateTimeEdit>("endTime"), at(2030, 1, 1, 20, 15));
    typeInto(list("client"), QStringLiteral("Acme"));
    typeInto(list("teamMember"), QStringLiteral("Bob"));

    click("btnReset");

    EXPECT_EQ(name()->text(), t.name);
    EXPECT_EQ(description()->toPlainText(), t.desc);
    EXPECT_EQ(well()->color(), sky);
    EXPECT_EQ(startDate()->dateTime(), t.date);
    EXPECT_EQ(dueDate()->dateTime(), t.due);
    EXPECT_EQ(list("inTaskStatus")->currentText(), QStringLiteral("Waiting on parts"));
    EXPECT_EQ(list("inTaskPriority")->currentText(), QStringLiteral("Normal"));
    // The typed 20:15 stays; a reset of the times would have brought back 16:10.
    EXPECT_EQ(child<QDateTimeEdit>("endTime")->time(), QTime(20, 15));
    EXPECT_EQ(list("client")->currentText(), QStringLiteral("Acme"));
    EXPECT_EQ(list("teamMember")->currentText(), QStringLiteral("Bob"));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // After the reset the stored status is untouched again, and saving keeps it.
    click("btnEditTask");
    // "Closed" was typed before the reset, so a leftover mark that the status had been edited
    // would replace the 9 here.
    EXPECT_EQ(find(QStringLiteral("KEY-B"))->status, 9);
    EXPECT_EQ(find(QStringLiteral("KEY-B"))->statusName, QStringLiteral("Waiting on parts"));
}

TEST_F(EditTaskDialog, CopyLeavesOnlyTheKeyOnTheClipboardAsPlainText) {
    // The clipboard takes ownership in setMimeData, so this object must not be deleted here. Its
    // two formats are ones the copied key has to displace.
    auto* before = new QMimeData;
    before->setHtml(QStringLiteral("<b>old</b>"));
    before->setData(QStringLiteral("application/x-old"), "x");
    QGuiApplication::clipboard()->setMimeData(before);
    openOn({stored(QStringLiteral("5F0C1A2B-0000-4000-8000-00000000000B"), QStringLiteral("B"))},
           QStringLiteral("5F0C1A2B-0000-4000-8000-00000000000B"));

    click("copyKey");

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Comparing the complete list of formats shows that the old HTML and custom data are gone,
    // which checking the text alone would not.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(data->text(), QStringLiteral("5F0C1A2B-0000-4000-8000-00000000000B"));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(EditTaskDialog, ShareSavesPostsReloadThenSharesAndStaysOpen) {
    openOn({stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"))}, QStringLiteral("KEY-B"));
    QString nameWhenShared;
    // This replaces the handler from SetUp, so it has to log "share" itself. It reads the task at
    // the moment of sharing, which proves that the new name was already saved by then.
    share.onShare = [&] {
        events << QStringLiteral("share");
        nameWhenShared = find(QStringLiteral("KEY-B"))->name;
    };
    rename(QStringLiteral("Boiler service"));

    click("btnShareTask");

    EXPECT_EQ(events, QStringList({QStringLiteral("reload"), QStringLiteral("share")}));
    EXPECT_EQ(nameWhenShared, QStringLiteral("Boiler service"));
    ASSERT_EQ(share.texts.size(), 1);
    EXPECT_TRUE(share.texts.first().contains(QStringLiteral("Schedule: Boiler service")));
    EXPECT_EQ(share.senders.front(), child<QPushButton>("btnShareTask"));
    EXPECT_TRUE(dialog->isVisible());

    // A second edit after sharing has to reach the same task, so the dialog must still be tied to
    // it.
    rename(QStringLiteral("Boiler service, second visit"));
    click("btnEditTask");
    EXPECT_EQ(find(QStringLiteral("KEY-B"))->name, QStringLiteral("Boiler service, second visit"));
}

class EditTaskTypedList : public EditTaskDialog,
                          public ::testing::WithParamInterface<TypedListCase> {};

TEST_P(EditTaskTypedList, SavesTheTypedTextUnchanged) {
    const TypedListCase& c = GetParam();
    // "Anne" is there so that the typed "Ann" is the beginning of a known name and could be
    // completed by mistake.
    seedDirectory({QStringLiteral("Acme")}, {QStringLiteral("Anne")});
    openOn({stored(QStringLiteral("KEY-B"), QStringLiteral("Boiler"))}, QStringLiteral("KEY-B"));
    typeAndFinish(list(c.box), c);
    // Return presses the default button and so saves by itself. Tab only leaves the field, so
    // those cases still need the click.
    if (c.finish == Finish::Tab) {
        click("btnEditTask");
    }

    EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.story;
    const task* saved = find(QStringLiteral("KEY-B"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(listText(*saved, c.box), c.typed) << c.story;
}

INSTANTIATE_TEST_SUITE_P(Lists, EditTaskTypedList, ::testing::ValuesIn(typedListCases()),
                         StoryName());

// A change made to the task list between opening the dialog and typing in it. The flag says
// whether KEY-B still exists afterwards, and so whether saving and sharing should take effect.
struct ChangedUnderneathCase {
    const char* story;
    std::function<void()> whileOpen;
    bool taskStillThere;
};

void PrintTo(const ChangedUnderneathCase& c, std::ostream* os) {
    *os << c.story;
}

class EditTaskChangedUnderneath : public EditTaskDialog,
                                  public ::testing::WithParamInterface<ChangedUnderneathCase> {};

TEST_P(EditTaskChangedUnderneath, SaveAndShareWriteIntoNoOtherTask) {
    const ChangedUnderneathCase& c = GetParam();
    // The edited task sits in the middle at index 1. Removing it moves KEY-C to that index, and
    // swapping the first two puts KEY-A there, so a dialog that remembered the index would write
    // into the wrong task.
    const QList<task> tasks = {stored(QStringLiteral("KEY-A"), QStringLiteral("A")),
                               stored(QStringLiteral("KEY-B"), QStringLiteral("B")),
                               stored(QStringLiteral("KEY-C"), QStringLiteral("C"))};
    openOn(tasks, QStringLiteral("KEY-B"));
    c.whileOpen();
    rename(QStringLiteral("Edited"));

    // Share comes first because it leaves the dialog open, while a save closes it.
    click("btnShareTask");
    click("btnEditTask");

    for (const QString& key : {QStringLiteral("KEY-A"), QStringLiteral("KEY-C")}) {
        ASSERT_NE(find(key), nullptr) << c.story;
        // Each task is named after the last letter of its key, so KEY-A must still be called "A".
        EXPECT_EQ(find(key)->name, key.right(1)) << c.story;
    }
    if (c.taskStillThere) {
        EXPECT_EQ(find(QStringLiteral("KEY-B"))->name, QStringLiteral("Edited")) << c.story;
        EXPECT_EQ(share.texts.size(), 1) << c.story;
    } else {
        EXPECT_EQ(find(QStringLiteral("KEY-B")), nullptr) << c.story;
        // Three tasks less the removed one leaves two, so saving must not add it again.
        EXPECT_EQ(tskMgr().fullList().size(), 2) << c.story;
        EXPECT_TRUE(share.texts.isEmpty()) << "a removed task has nothing to share";
    }
}

INSTANTIATE_TEST_SUITE_P(
    WhileOpen, EditTaskChangedUnderneath,
    ::testing::Values(ChangedUnderneathCase{"the task was removed",
                                            [] {
                                                // removeSelected acts on the current selection, so
                                                // KEY-B is selected explicitly rather than relying
                                                // on what opening the dialog left selected.
                                                tskMgr().setSelected(QStringLiteral("KEY-B"));
                                                tskMgr().removeSelected();
                                            },
                                            false},
                      ChangedUnderneathCase{"the selection moved to another task",
                                            [] { tskMgr().setSelected(QStringLiteral("KEY-A")); },
                                            true},
                      ChangedUnderneathCase{"the list was sorted so another task sits at the index",
                                            [] { std::swap(tskMgr().tasks[0], tskMgr().tasks[1]); },
                                            true}),
    StoryName());

} // namespace
