// The destroy data pane against what it destroys, all real: the documents folder of this test
// process, the "Model" store, the settings with the keyring of the private test bus, the SQLite
// cloud store, and the main window that rewrites the task file on "reload".
#include "../../platform/directory/StoreFile.h"
#include "../panes/PaneTestSupport.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "ScriptedDialogPresenter.h"

#include "directory/ViewControllerClientMgmt.h"
#include "directory/ViewControllerTeamMgmt.h"
#include "mainwindow/ViewController.h"
#include "model/TaskManager.h"
#include "panes/DestroyWindows.h"
#include "panes/PaneFiles.h"
#include "panes/PaneWindows.h"
#include "panes/ViewControllerDestroy.h"
#include "panes/ViewControllerNotes.h"
#include "panes/ViewControllerWhiteboard.h"
#include "platform/QSettingsPreferences.h"
#include "platform/QtMainQueue.h"
#include "platform/SecretServiceCredentialStore.h"
#include "platform/cloud/SqliteCloudDatabase.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "services/DocumentsFolder.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"
#include "taskfile/TaskFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::ScriptedDialogPresenter;
using quenzo::test::StoreFile;

namespace {

// Compared word for word with what the pane shows.
const QString question = QStringLiteral(
    "The following selected data will be destroyed and will not be able to be recovered. Are "
    "you sure you want to delete ?");
const QString success = QStringLiteral("All Selected Records Deleted Successfully!");
// Object names in the pane's order. boxesOn() reports in this order, so expected lists must keep
// it; the "deleteAll" box is left out on purpose, as it stands for no data of its own.
const QStringList itemBoxes = {"deleteTasks",   "deleteNotes",       "deleteWhiteboard",
                               "deleteClients", "deleteTeamMembers", "deleteSettings",
                               "deleteICloud"};
// The dialog text when all seven items are ticked: each piece starts with a newline, so a single
// choice reads "\nNotes".
const QString allPieces =
    QStringLiteral("\nTasks\nNotes\nWhiteboard\nClients\nTeamMembers\nSettings\niCloud");
// The notifications that the fixture writes into its log.
const QStringList destroyedNames = {"destroyedNotes", "destroyedWhiteboard", "destroyedClients",
                                    "destroyedTeamMembers", "reload"};

// A keyring that will not let go of its entries.
class StubbornKeyring : public CredentialStore {
public:
    // Keeps a reference, so the real keyring must outlive this wrapper.
    explicit StubbornKeyring(CredentialStore& real)
        : real_(real) {}
    Lookup read(const QString& account) const override { return real_.read(account); }
    bool write(const QString& account, const QString& secret) override {
        return real_.write(account, secret);
    }
    // Refuses without asking the real keyring, so the secret stays there and read() still finds
    // it.
    bool remove(const QString&) override { return false; }

private:
    CredentialStore& real_;
};

// Passes the settings on and notes each change, the keyring's with them, in the order they come.
class RecordingPreferences : public Preferences {
public:
    RecordingPreferences(Preferences& real, QStringList& changes)
        : real_(real)
        , changes_(changes) {}
    // Reads pass through unrecorded, so the list holds changes alone.
    QVariant value(const QString& key) const override { return real_.value(key); }
    // Noted before it is passed on. An empty string leaves nothing after the equals sign, as in
    // "twilioSID=", and false appears as "twillioNotifications=false".
    void setValue(const QString& key, const QVariant& value) override {
        changes_ << key + u'=' + value.toString();
        real_.setValue(key, value);
    }
    void remove(const QString& key) override {
        changes_ << key + QStringLiteral(" removed");
        real_.remove(key);
    }

private:
    Preferences& real_;
    QStringList& changes_;
};

// Writes into the same list as RecordingPreferences when both are given one, which makes the order
// across the two stores visible. Only the account name is noted, not the secret.
class RecordingKeyring : public CredentialStore {
public:
    RecordingKeyring(CredentialStore& real, QStringList& changes)
        : real_(real)
        , changes_(changes) {}
    Lookup read(const QString& account) const override { return real_.read(account); }
    bool write(const QString& account, const QString& secret) override {
        changes_ << QStringLiteral("keyring write ") + account;
        return real_.write(account, secret);
    }
    bool remove(const QString& account) override {
        changes_ << QStringLiteral("keyring remove ") + account;
        return real_.remove(account);
    }

private:
    CredentialStore& real_;
    QStringList& changes_;
};

// Puts real stores behind the global Services and opens the destroy pane from the main window. A
// test usually calls seedAll(), ticks boxes, scripts the answers with dialogs.press() and then
// calls pressOK(). It judges the run by two things: gone(), which looks at the stores themselves,
// and log, which holds dialogs and notifications in one sequence. Services keeps plain pointers to
// the fixture's members, so they are unset in TearDown() before the members die.
class DestroyData : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the next step removes a keyring entry, and a failed ASSERT ends SetUp()
        // before that can touch a keyring other than the private one.
        ASSERT_TRUE(test::onPrivateTestBus());
        // No secret may be left from an earlier test. The removal has to report success even when
        // there is nothing to remove, which is the usual case here.
        ASSERT_TRUE(keyring.remove(TaskManager::defaultsKeys::keyTwo));
        Services::setPreferences(&preferences);
        Services::setCredentials(&keyring);
        Services::setMainQueue(&mainQueue);
        useCloud(dir.filePath("cloud.sqlite"));
        // Old observers are cleared before the logging ones are added; the other way round would
        // drop the new ones too.
        NotificationCenter::defaultCenter().removeAllObservers();
        for (const QString& name : destroyedNames) {
            NotificationCenter::defaultCenter().addObserver(name, nullptr,
                                                            [this, name] { log << name; });
        }
        // Called while a dialog is open, so its entry lands between the notifications sent before
        // and after it. Tests that replace this hook must log for themselves if they check the
        // log.
        dialogs.whileOpen = [this](const DialogRequest& r) {
            log << (r.question.isEmpty() ? r.text : QStringLiteral("question"));
        };
    }
    void TearDown() override {
        // Widgets go first, while the services they may still use are in place. Other top-level
        // windows are deleted through posted events, which are delivered by hand because no event
        // loop follows.
        window.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->deleteLater();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The queue and the cloud are stopped before the pointers to them are taken out of
        // Services and before the members are destroyed.
        mainQueue.shutdown();
        cloud->shutdown();
        Services::setCloudDatabase(nullptr);
        Services::setMainQueue(nullptr);
        Services::setCredentials(nullptr);
        Services::setPreferences(nullptr);
        keyring.remove(TaskManager::defaultsKeys::keyTwo);
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    // Shuts down the store in use before opening another. cloudPath does not follow, so
    // cloudRecords() goes on counting in the store that SetUp() opened.
    void useCloud(const QString& path) {
        if (cloud) {
            cloud->shutdown();
        }
        cloud = std::make_unique<SqliteCloudDatabase>(path);
        Services::setCloudDatabase(cloud.get());
    }

    // Every kind of data in place: two tasks in the file and the cloud, notes, a whiteboard,
    // two rows of each directory entity and all nine settings. Then the main window, which
    // reads the task file, and the destroy pane opened from its Windows menu.
    void seedAll() {
        // A manager of its own, not the shared tskMgr(). The shared one gets the two tasks when
        // the window reads the file, which the size check at the end confirms.
        TaskManager seeded;
        for (const char* name : {"plan", "ship"}) {
            seeded.addTask({}, QDateTime(QDate(2024, 5, 2), QTime(8, 0)), name, "desc", {},
                           QDateTime(QDate(2024, 5, 9), QTime(18, 0)), 0, 0, "Open", "Low", false,
                           8, 0, 17, 0, "Client", "Member");
        }
        ASSERT_TRUE(TaskFile().write(seeded));
        // Unset means no answer yet, so a push that failed is told apart from one still running.
        // QTRY_VERIFY keeps the event loop turning until the callback has come.
        std::optional<bool> pushed;
        seeded.syncToCloudFromLocal([&](bool ok) { pushed = ok; });
        QTRY_VERIFY(pushed.has_value());
        ASSERT_TRUE(*pushed);
        write(notesFilePath(), "my notes");
        // Not a readable picture, just bytes in place; openSidePanes() overwrites it with a real
        // one where the board has to load it.
        write(whiteboardFilePath(), "\x89PNG picture");
        SqliteObjectContainer store;
        store.loadPersistentStores();
        for (DirectoryEntity entity : {DirectoryEntity::Clients, DirectoryEntity::TeamMembers}) {
            for (const char* name : {"Ann", "Bob"}) {
                store.viewContext().setName(entity, store.viewContext().insert(entity), name);
            }
        }
        // save() gives a value that tests false when it worked, hence ASSERT_FALSE.
        ASSERT_FALSE(store.viewContext().save());
        TaskManager& m = tskMgr();
        // The secret lives in the keyring and its setter reports whether it was stored; the other
        // eight settings go to the preferences. Each gets a value that differs from its reset
        // state, for example a delay of 250 against 1000, so gone() can tell that a reset took
        // place.
        ASSERT_TRUE(m.setTwilioSecret("tok-secret"));
        m.setTwilioSID("AC123");
        m.setTwilioSendingPhoneNo("+4930111");
        m.setNotification(true);
        m.setMessageTitle("Title");
        m.setTestOhoneNo("+4930222");
        m.setOverwrite(true);
        m.setMessageFooter("Footer");
        m.setDelay(250);
        // Comes last, so that the window finds the seeded data when it starts.
        openPane();
        ASSERT_EQ(tskMgr().tasks.size(), 2);
    }

    // Goes through the menu action, so the installation of the pane is tested along with it. The
    // pane is a child of the window and is found again by its type.
    void openPane() {
        window = std::make_unique<ViewController>();
        DestroyWindows::install(*window);
        auto* entry = window->findChild<QAction*>("actionDestroyData");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->text(), "Destroy Data");
        entry->trigger();
        pane = window->findChild<ViewControllerDestroy*>();
        ASSERT_TRUE(pane);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    }

    // The notes and the whiteboard opened from the Windows menu, the board on a picture of its
    // own with one more stroke drawn and still held by the pane.
    void openSidePanes() {
        // White but for one black pixel at (10, 10), well away from the stroke at y = 100, so
        // later checks can tell the loaded picture from what was drawn.
        QImage picture(200, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixel(10, 10, qRgb(0, 0, 0));
        ASSERT_TRUE(picture.save(whiteboardFilePath(), "PNG"));
        PaneWindows::install(*window);
        for (const char* entry : {"actionNotes", "actionWhiteboard"}) {
            auto* action = window->findChild<QAction*>(entry);
            ASSERT_TRUE(action) << entry;
            action->trigger();
        }
        notes = window->findChild<ViewControllerNotes*>();
        board = window->findChild<ViewControllerWhiteboard*>();
        ASSERT_TRUE(notes && board);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(board));
        ASSERT_EQ(notes->textEdit->toPlainText(), "my notes");
        // The file is read back straight after the drag: black at (100, 100) shows that the
        // finished stroke has been saved.
        test::drag(board->line(), {{40, 100}, {200, 100}});
        ASSERT_EQ(QImage(whiteboardFilePath()).pixel(100, 100), qRgb(0, 0, 0));
    }
    // What a timer tick of the open notes pane does.
    void notesTick() const {
        ASSERT_TRUE(notes->timer());
        // timeout is a private signal that code outside QTimer cannot emit directly, so it is
        // invoked by name. The timer's own interval is not touched.
        QMetaObject::invokeMethod(notes->timer(), "timeout");
    }
    // True when the open board shows nothing but white.
    bool boardBlank() const {
        const QImage shown = board->grab(board->boardRect()).toImage();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // The mask drops the alpha byte, so just red, green and blue are compared: opaque
                // white 0xFFFFFFFF becomes 0xFFFFFF.
                if ((shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    return false;
                }
            }
        }
        return true;
    }
    // The notes and whiteboard files on disk.
    static QStringList sideFiles() {
        QStringList present;
        for (const QString& path : {notesFilePath(), whiteboardFilePath()}) {
            if (QFileInfo::exists(path)) {
                present << QFileInfo(path).fileName();
            }
        }
        return present;
    }

    // WriteOnly empties an existing file first. A failed open ends this helper, not the test that
    // called it.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    QCheckBox* box(const QString& name) const { return pane->findChild<QCheckBox*>(name); }
    // The result follows itemBoxes, whatever order the boxes were ticked in, and is empty even
    // while "deleteAll" is on.
    QStringList boxesOn() const {
        QStringList on;
        for (const QString& name : itemBoxes) {
            if (box(name)->isChecked()) {
                on << name;
            }
        }
        return on;
    }

    void tick(const QStringList& names) {
        for (const QString& name : names) {
            // click() toggles and sends the clicked signal as a user's click would, so naming a
            // box that is already on turns it off.
            box(name)->click();
        }
    }
    // Presses OK and waits until the run is over.
    void pressOK() {
        // The answers must be scripted before this is called, since the question opens during the
        // click. Work that waits for the cloud ends later, so the event loop is kept running for
        // up to ten seconds.
        QTest::mouseClick(pane->okButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->isRunning(), 10000);
    }

    // Counts in the SQLite file itself instead of asking the cloud object, so it sees what is
    // really stored.
    int cloudRecords() const {
        return StoreFile(cloudPath)
            .value("SELECT count(*) FROM records WHERE type = 'Task'")
            .toInt();
    }

    // The kinds that are gone, in the pane's order.
    QStringList gone() const {
        // Looks at each store anew and lists kinds in a fixed order, which expected lists must
        // follow. Comparing the whole list also proves that the kinds not chosen are still there.
        QStringList kinds;
        const QFileInfo taskFile(TaskFile::defaultPath());
        // The tasks must be gone from memory as well as from disk. An empty file counts like a
        // missing one, because the window writes the emptied list again on "reload".
        if (tskMgr().tasks.isEmpty() && (!taskFile.exists() || taskFile.size() == 0)) {
            kinds << "Tasks";
        }
        if (!QFileInfo::exists(notesFilePath())) {
            kinds << "Notes";
        }
        if (!QFileInfo::exists(whiteboardFilePath())) {
            kinds << "Whiteboard";
        }
        StoreFile store(applicationDataFolder() + "/Model");
        if (store.rows("Clients").isEmpty()) {
            kinds << "Clients";
        }
        if (store.rows("TeamMembers").isEmpty()) {
            kinds << "TeamMembers";
        }
        const TaskManager& m = tskMgr();
        // All nine settings must be at their reset value; a single one left, such as a secret the
        // keyring kept, takes "Settings" off the list. The delay resets to 1000, not to zero.
        if (m.getTwilioSecret().isEmpty() && m.getTwilioSID().isEmpty() &&
            m.getTwilioSendingPhoneNo().isEmpty() && !m.getNotification() &&
            m.getMessageTitle().isEmpty() && m.getTestPhoneNo().isEmpty() && !m.getOverwrite() &&
            m.getMessageFooter().isEmpty() && m.getDelay() == 1000) {
            kinds << "Settings";
        }
        if (cloudRecords() == 0) {
            kinds << "iCloud";
        }
        return kinds;
    }

    // dir must be declared before cloudPath, whose initializer uses it, and before cloud, so that
    // the store is destroyed before its folder is removed.
    QTemporaryDir dir;
    const QString cloudPath = dir.filePath("cloud.sqlite");
    QSettingsPreferences preferences;
    SecretServiceCredentialStore keyring;
    QtMainQueue mainQueue;
    std::unique_ptr<SqliteCloudDatabase> cloud;
    ScriptedDialogPresenter dialogs;
    std::unique_ptr<ViewController> window;
    // Guarded pointers, as panes can be deleted while a test still holds them.
    QPointer<ViewControllerDestroy> pane;
    QPointer<ViewControllerNotes> notes;
    QPointer<ViewControllerWhiteboard> board;
    // Dialogs (the question as "question") and notifications, in the order they came.
    QStringList log;
};

// One run of the pane: the boxes to tick and the answer to the question go in; the pieces listed
// under the question, the kinds gone afterwards and the log are what must come out.
struct DestroyCase {
    const char* label;
    QStringList ticked;
    QString answer;
    QString list;
    QStringList gone;
    QStringList log;
};

// GoogleTest finds this by the argument's type and uses the label when it prints a case.
void PrintTo(const DestroyCase& run, std::ostream* os) {
    *os << run.label;
}

class DestroyRuns : public DestroyData, public ::testing::WithParamInterface<DestroyCase> {};

} // namespace

// Runs one row of the table below from question to outcome, and checks that the pane is ready for
// another run afterwards, whatever the answer was.
TEST_P(DestroyRuns, DestroyExactlyWhatWasChosen) {
    const DestroyCase& run = GetParam();
    seedAll();
    tick(run.ticked);
    dialogs.press(run.answer);
    // A success report needs a second answer. After "No" there is no such dialog, so nothing more
    // is scripted.
    if (run.log.contains(success)) {
        dialogs.press("OK");
    }
    pressOK();

    // Exact equality covers both sides: with just the notes ticked, {"Notes"} means that the other
    // six kinds survived.
    EXPECT_EQ(gone(), run.gone);
    EXPECT_EQ(log, run.log);
    ASSERT_FALSE(dialogs.requests.isEmpty());
    EXPECT_EQ(dialogs.requests[0].question, question);
    EXPECT_EQ(dialogs.requests[0].text, run.list);
    EXPECT_EQ(dialogs.requests[0].buttons, QStringList({"Yes", "No"}));
    EXPECT_TRUE(pane->isVisible());
    // Holds for "No" as well: seven boxes were ticked and none is on afterwards.
    EXPECT_TRUE(boxesOn().isEmpty());
    EXPECT_TRUE(pane->okButton->isEnabled());
    // Stricter than gone(), which would accept a missing file: here it must exist and be empty.
    if (run.gone.contains("Tasks")) {
        QFile file(TaskFile::defaultPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "\"reload\" writes the emptied list";
        EXPECT_TRUE(file.readAll().isEmpty());
    }
}

// The settings case has no notification of its own, so its log holds just the two dialogs. In the
// full run "reload" comes after the success report, while the four "destroyed" notifications come
// before it.
INSTANTIATE_TEST_SUITE_P(
    Choices, DestroyRuns,
    ::testing::Values(DestroyCase{"OnlyNotes",
                                  {"deleteNotes"},
                                  "Yes",
                                  "\nNotes",
                                  {"Notes"},
                                  {"question", "destroyedNotes", success}},
                      DestroyCase{"AnsweredNo", itemBoxes, "No", allPieces, {}, {"question"}},
                      DestroyCase{"SettingsAlone",
                                  {"deleteSettings"},
                                  "Yes",
                                  "\nSettings",
                                  {"Settings"},
                                  {"question", success}},
                      DestroyCase{"AllSeven",
                                  itemBoxes,
                                  "Yes",
                                  allPieces,
                                  {"Tasks", "Notes", "Whiteboard", "Clients", "TeamMembers",
                                   "Settings", "iCloud"},
                                  {"question", "destroyedNotes", "destroyedWhiteboard",
                                   "destroyedClients", "destroyedTeamMembers", success, "reload"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DestroyData, TheAllBoxTicksAndClearsTheItemsAndNothingChosenClosesTheWindow) {
    seedAll();
    // Every control can be reached and named by assistive tools.
    for (QWidget* w : pane->findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
    // The seven items and "deleteAll".
    EXPECT_EQ(pane->findChildren<QCheckBox*>().size(), 8);
    tick({"deleteAll"});
    EXPECT_EQ(boxesOn(), itemBoxes);
    tick({"deleteAll"});
    EXPECT_TRUE(boxesOn().isEmpty());
    // click() would tick the seven items too. setChecked() does not send clicked, which gives the
    // state needed here: the box is on but no item is chosen.
    box("deleteAll")->setChecked(true); // on, with every item off

    pressOK();

    EXPECT_FALSE(pane->isVisible());
    // With nothing chosen, OK closes the pane without asking, and no data is touched.
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_TRUE(gone().isEmpty());
    EXPECT_TRUE(box("deleteAll")->isChecked());
    EXPECT_TRUE(log.isEmpty());
}

// Already gone is destroyed: no task file, an empty cloud.
TEST_F(DestroyData, TasksWithoutAFileAndAnEmptyCloudStillSucceed) {
    seedAll();
    ASSERT_TRUE(QFile::remove(TaskFile::defaultPath()));
    std::optional<bool> emptied;
    // Empties the cloud ahead of the run and waits for a positive answer, so the pane's own cloud
    // step meets a store with no tasks in it.
    tskMgr().deleteAllTasksToCloud([&](bool ok) { emptied = ok; });
    QTRY_VERIFY(emptied.value_or(false));
    tick({"deleteTasks", "deleteICloud"});
    dialogs.press("Yes").press("OK");

    pressOK();

    EXPECT_EQ(log, QStringList({"question", success, "reload"}));
    EXPECT_TRUE(tskMgr().tasks.isEmpty());
    EXPECT_EQ(QFileInfo(TaskFile::defaultPath()).size(), 0) << "written again, empty";
}

TEST_F(DestroyData, AFailedStepIsReportedAndTheNextStepGoesOn) {
    seedAll();
    ASSERT_TRUE(QFile::remove(notesFilePath()));
    // A folder with something inside takes the place of the notes file. Removing it as a file
    // fails, which makes this step fail without any stub.
    ASSERT_TRUE(QDir().mkpath(notesFilePath() + "/inside"));
    tick({"deleteNotes", "deleteClients"});
    dialogs.press("Yes").press("OK");

    pressOK();

    ASSERT_EQ(dialogs.requests.size(), 2);
    const QString prefix = "Error Deleting Notes File:" + notesFilePath() + "\n";
    EXPECT_TRUE(dialogs.requests[1].text.startsWith(prefix))
        << dialogs.requests[1].text.toStdString();
    // Text beyond the prefix means that the reason for the failure was added.
    EXPECT_GT(dialogs.requests[1].text.size(), prefix.size()) << "with the reason";
    EXPECT_EQ(dialogs.requests[1].buttons, QStringList{"OK"});
    EXPECT_EQ(log, QStringList({"question", dialogs.requests[1].text, "destroyedClients"}))
        << "no success report; the notes panes are not told";
    // The folder still stands at the notes path, so "Notes" is not listed, while the clients step
    // after it did its work.
    EXPECT_EQ(gone(), QStringList{"Clients"});
    EXPECT_TRUE(boxesOn().isEmpty());
}

TEST_F(DestroyData, ARowDeleteTheStoreRefusesIsReported) {
    seedAll();
    StoreFile lock(applicationDataFolder() + "/Model");
    // A second connection holds the exclusive lock, so SQLite refuses the pane's deletes on the
    // same file. Zero is SQLite's code for success.
    ASSERT_EQ(lock.exec("BEGIN EXCLUSIVE"), 0);
    tick({"deleteClients", "deleteSettings"});
    dialogs.press("Yes").press("OK");

    pressOK();
    // Releases the lock before gone() opens the store to read the rows.
    lock.exec("ROLLBACK");

    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_TRUE(dialogs.requests[1].text.startsWith("Error Deleting Clients Records\n"));
    // 31 is the length of the prefix checked above, its newline included.
    EXPECT_GT(dialogs.requests[1].text.size(), 31) << "with the reason";
    EXPECT_EQ(log, QStringList({"question", dialogs.requests[1].text}))
        << "no success report; the directory panes are not told";
    EXPECT_EQ(gone(), QStringList{"Settings"});
}

TEST_F(DestroyData, TheSettingsAreResetInTheirOrderWithTheDelayAtOneSecond) {
    seedAll();
    // Declared before the two recorders, which keep references to it. They are put in place after
    // seedAll(), so the seeding does not show up in the list.
    QStringList changes;
    RecordingPreferences recordedPreferences(preferences, changes);
    RecordingKeyring recordedKeyring(keyring, changes);
    Services::setPreferences(&recordedPreferences);
    Services::setCredentials(&recordedKeyring);
    tick({"deleteSettings"});
    dialogs.press("Yes").press("OK");

    pressOK();
    // The real services go back before the recorders leave scope, as Services would otherwise
    // point at dead objects.
    Services::setPreferences(&preferences);
    Services::setCredentials(&keyring);

    // The keyring entry goes first, then the eight preferences. They are overwritten with empty or
    // default values, not removed.
    EXPECT_EQ(changes,
              QStringList({"keyring remove twillioSecret",
                           "twilioSID=", "twillioSendingPhoneNo=", "twillioNotifications=false",
                           "twillioMessageTitle=", "twillioTestPhoneNo=", "twillioOverwrite=false",
                           "twillioMessageFooter=", "twillioDelay=1000"}));
    EXPECT_EQ(log, QStringList({"question", success}));
    EXPECT_EQ(tskMgr().getDelay(), 1000);
}

// Two runs in one pane, each with one failing step.
TEST_F(DestroyData, ASecretTheKeyringKeepsOrAFailingCloudMakesTheRunAFailure) {
    seedAll();
    StubbornKeyring stubborn(keyring);
    Services::setCredentials(&stubborn);
    tick({"deleteSettings", "deleteICloud"});
    dialogs.press("Yes").press("OK");

    pressOK();
    // Back to the real keyring, so the check on the secret below reads what is actually stored
    // there.
    Services::setCredentials(&keyring);

    EXPECT_EQ(log, QStringList({"question", "Error Deleting Settings\nThe gateway secret could "
                                            "not be removed from the keyring."}))
        << "the cloud step goes on after it, and succeeds";
    EXPECT_EQ(tskMgr().getTwilioSecret(), "tok-secret");
    EXPECT_EQ(tskMgr().getTwilioSID(), "") << "the other settings are reset all the same";
    EXPECT_EQ(tskMgr().getDelay(), 1000);
    EXPECT_EQ(cloudRecords(), 0);

    log.clear();
    // SQLite cannot open a folder as a database, so the cloud step of the second run fails.
    useCloud(dir.path()); // a folder: the store cannot open
    tick({"deleteWhiteboard", "deleteICloud"});
    // One answer is enough: this cloud failure opens no dialog of its own and shows just in the
    // missing success report.
    dialogs.press("Yes");
    pressOK();

    EXPECT_EQ(log, QStringList({"question", "destroyedWhiteboard"})) << "no success report";
    EXPECT_TRUE(boxesOn().isEmpty());
    EXPECT_TRUE(pane->okButton->isEnabled());
}

TEST_F(DestroyData, ReportThenReloadThenBoxesOffOnlyOnceTheCloudHasAnswered) {
    seedAll();
    tick({"deleteTasks", "deleteICloud"});
    QStringList boxesAtReload;
    // Takes a snapshot of the boxes at the moment of "reload", which shows that they are cleared
    // after it and not before.
    NotificationCenter::defaultCenter().addObserver("reload", nullptr,
                                                    [&] { boxesAtReload = boxesOn(); });
    dialogs.press("Yes").press("OK");

    // Clicks directly because pressOK() would wait until the run is over and hide the state in
    // between.
    QTest::mouseClick(pane->okButton, Qt::LeftButton);
    // The cloud has not answered yet: the window waits with its controls off.
    EXPECT_EQ(log, QStringList{"question"});
    EXPECT_TRUE(pane->isRunning());
    EXPECT_FALSE(pane->okButton->isEnabled());
    EXPECT_FALSE(box("deleteAll")->isEnabled());
    EXPECT_FALSE(box("deleteTasks")->isEnabled());
    EXPECT_TRUE(tskMgr().tasks.isEmpty()) << "emptied in memory before the cloud answers";

    QTRY_VERIFY(!pane->isRunning());
    EXPECT_EQ(log, QStringList({"question", success, "reload"}));
    // The boxes were still ticked during "reload"; the next check finds them cleared.
    EXPECT_EQ(boxesAtReload, QStringList({"deleteTasks", "deleteICloud"}));
    EXPECT_TRUE(boxesOn().isEmpty());
    EXPECT_TRUE(pane->okButton->isEnabled());
    EXPECT_EQ(gone(), QStringList({"Tasks", "iCloud"}));
}

TEST_F(DestroyData, AClosedPaneStillReportsAndReloads) {
    seedAll();
    tick({"deleteTasks", "deleteICloud"});
    dialogs.press("Yes").press("OK");
    QTest::mouseClick(pane->okButton, Qt::LeftButton);
    pane->close();
    // Deletes the pane at once, in the middle of the run. The report and the "reload" that follow
    // must therefore not depend on it.
    delete pane.data();

    QTRY_COMPARE(log, QStringList({"question", success, "reload"}));
    EXPECT_EQ(gone(), QStringList({"Tasks", "iCloud"}));
}

TEST_F(DestroyData, PushAndPullStayOffUntilTheRunsOutcomeIsIn) {
    seedAll();
    auto* push = window->findChild<QAction*>("actionPush");
    auto* pull = window->findChild<QAction*>("actionPull");
    ASSERT_TRUE(push && pull);
    // Reads both commands together, so each check covers push and pull in one comparison.
    const auto cloudCommands = [&] { return QList<bool>{push->isEnabled(), pull->isEnabled()}; };
    const QList<bool> off = {false, false};
    const QList<bool> on = {true, true};

    // Once with the pane open, once with it gone before the cloud answers.
    for (const bool keepPane : {true, false}) {
        SCOPED_TRACE(keepPane ? "pane open" : "pane gone");
        // The second pass uses the same pane again. Its tasks and cloud records are already gone,
        // which still counts as a success.
        tick({"deleteTasks", "deleteICloud"});
        dialogs.press("Yes").press("OK");
        QTest::mouseClick(pane->okButton, Qt::LeftButton);
        // Also guards the wait below: in the second pass the log holds a "reload" from the first,
        // and the question must have come after it.
        ASSERT_EQ(log.last(), "question") << "the cloud has not answered yet";
        EXPECT_EQ(cloudCommands(), off);
        if (!keepPane) {
            pane->close();
            delete pane.data();
        }
        QTRY_COMPARE(log.last(), QStringLiteral("reload"));
        EXPECT_EQ(cloudCommands(), on);
    }
}

TEST_F(DestroyData, OKWaitsWhileThePushRuns) {
    seedAll();
    auto* push = window->findChild<QAction*>("actionPush");
    ASSERT_TRUE(push);
    std::optional<bool> okDuringDialog;
    dialogs.press("OK");
    // Takes the place of the fixture's hook, so log stays empty here and the dialog text is read
    // from dialogs.texts().
    dialogs.whileOpen = [&](const DialogRequest&) { okDuringDialog = pane->okButton->isEnabled(); };

    push->trigger();
    // The trigger has returned but the push is still waiting for the cloud, and the pane's OK
    // button is already off.
    EXPECT_FALSE(pane->okButton->isEnabled());
    QTRY_VERIFY(okDuringDialog.has_value());
    EXPECT_TRUE(*okDuringDialog) << "the push is over once its dialog shows";
    ASSERT_EQ(dialogs.texts(), QStringList{"Sync to iCloud succesfully!"});
    EXPECT_TRUE(pane->okButton->isEnabled());
}

TEST_F(DestroyData, OpenDirectoryPanesDoNotWriteDestroyedRowsBack) {
    seedAll();
    QPointer<QWidget> clients = ViewControllerClientMgmt::showPane(window.get());
    QPointer<QWidget> team = ViewControllerTeamMgmt::showPane(window.get());
    for (QWidget* open : {clients.data(), team.data()}) {
        // Leaves each pane with a new row and a typed name that was not saved, the kind of pending
        // edit that could bring a row back when the pane closes.
        QTest::mouseClick(
            open->findChild<QPushButton*>(open == clients ? "AddCient" : "AddTeamMember"),
            Qt::LeftButton);
        QTest::keyClicks(open->findChild<QLineEdit*>("nameField"), "typed, not saved");
    }
    tick({"deleteClients", "deleteTeamMembers"});
    dialogs.press("Yes").press("OK");

    pressOK();
    clients->close();
    team->close();
    // Lets the closed panes be really deleted before the stores are checked, so that anything
    // written on the way out would be seen.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(gone(), QStringList({"Clients", "TeamMembers"}));
    EXPECT_EQ(log, QStringList({"question", "destroyedClients", "destroyedTeamMembers", success}));
}

// Two runs with the notes and the whiteboard open: after the first the panes are used again,
// after the second they close untouched.
TEST_F(DestroyData, OpenNotesAndWhiteboardPanesDoNotWriteDestroyedDataBack) {
    seedAll();
    openSidePanes();
    tick({"deleteNotes", "deleteWhiteboard"});
    // A value that is not empty, so the check below fails if the report never opens.
    QStringList filesDuringReport = {"not asked"};
    dialogs.whileOpen = [&](const DialogRequest& r) {
        log << (r.question.isEmpty() ? r.text : QStringLiteral("question"));
        if (r.text == success) {
            // A tick while the report is on screen: the notes must have been dropped by then, or
            // this would create the file again.
            notesTick();
            filesDuringReport = sideFiles();
        }
    };
    dialogs.press("Yes").press("OK");

    pressOK();

    EXPECT_EQ(log, QStringList({"question", "destroyedNotes", "destroyedWhiteboard", success}));
    EXPECT_TRUE(filesDuringReport.isEmpty()) << "a tick inside the report writes nothing";
    EXPECT_EQ(notes->textEdit->toPlainText(), "");
    EXPECT_TRUE(board->whiteboard->pixmap().isNull());
    EXPECT_TRUE(boardBlank()) << "neither the old picture nor the last stroke shows";
    notesTick();
    // Hiding and showing are tried between two ticks, as either could make a pane save what it
    // holds.
    board->hide();
    board->show();
    notes->hide();
    notes->show();
    notesTick();
    EXPECT_TRUE(sideFiles().isEmpty()) << "neither ticks nor hiding write the old data back";
    EXPECT_TRUE(boardBlank());

    notes->textEdit->setFocus();
    // New typing gives the pane something to save again, so this tick, unlike the ones before, has
    // to write the file.
    QTest::keyClicks(notes->textEdit, "fresh");
    notesTick();
    // Drawn at y = 150, apart from the destroyed stroke at y = 100. In the saved picture (100,
    // 150) must be black, while (100, 100) and (10, 10) must be white.
    test::drag(board->line(), {{40, 150}, {200, 150}});
    EXPECT_EQ(test::readBytes(notesFilePath()), "fresh");
    const QImage drawn(whiteboardFilePath());
    ASSERT_FALSE(drawn.isNull()) << "drawing again saves";
    EXPECT_EQ(drawn.pixel(100, 150), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(100, 100), qRgb(255, 255, 255)) << "the destroyed stroke stays gone";
    EXPECT_EQ(drawn.pixel(10, 10), qRgb(255, 255, 255)) << "and so does the destroyed picture";

    log.clear();
    tick({"deleteNotes", "deleteWhiteboard"});
    dialogs.press("Yes").press("OK");
    pressOK();
    EXPECT_EQ(log, QStringList({"question", "destroyedNotes", "destroyedWhiteboard", success}));
    EXPECT_TRUE(notes->close());
    EXPECT_TRUE(board->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both panes delete themselves on closing, so the empty file list that follows also covers
    // what they do while being destroyed.
    EXPECT_TRUE(notes.isNull() && board.isNull());
    EXPECT_TRUE(sideFiles().isEmpty()) << "closing without typing or drawing writes nothing";
}

// The notes timer runs inside every modal dialog: one that fires while the run reports a later
// step's failure finds the notes already dropped.
TEST_F(DestroyData, ANotesTimerFiringInALaterDialogOfTheRunWritesNothing) {
    seedAll();
    openSidePanes();
    // The board is closed first, then a folder with something inside takes the place of its file.
    // The whiteboard step, which comes after the notes step, is thereby made to fail and open a
    // dialog.
    board->close();
    ASSERT_TRUE(QFile::remove(whiteboardFilePath()));
    ASSERT_TRUE(QDir().mkpath(whiteboardFilePath() + "/inside"));
    int ticks = 0;
    QObject::connect(notes->timer(), &QTimer::timeout, [&ticks] { ++ticks; });
    // Stays unset if the error dialog never opens, which is checked before the value is used.
    std::optional<bool> notesDuringError;
    dialogs.whileOpen = [&](const DialogRequest& r) {
        log << (r.question.isEmpty() ? r.text : QStringLiteral("question"));
        if (r.text.startsWith("Error Deleting Whiteboard File:")) {
            // As a dialog's own event loop would, with the 30 s gone by.
            notes->timer()->setInterval(1);
            // Waits for a real firing of the timer inside the open dialog, where notesTick() would
            // merely imitate one.
            QTRY_VERIFY(ticks > 0);
            notesDuringError = QFileInfo::exists(notesFilePath());
        }
    };
    tick({"deleteNotes", "deleteWhiteboard"});
    dialogs.press("Yes").press("OK");

    pressOK();

    ASSERT_TRUE(notesDuringError.has_value());
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(*notesDuringError);
    // The question, the notes notification and the error make three entries; a success report
    // would be a fourth.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[1], "destroyedNotes") << "told before the next step";
    EXPECT_TRUE(log[2].startsWith("Error Deleting Whiteboard File:"));
    EXPECT_FALSE(QFileInfo::exists(notesFilePath()));
    EXPECT_EQ(notes->textEdit->toPlainText(), "");
}
