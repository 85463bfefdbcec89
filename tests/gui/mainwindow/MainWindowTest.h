/*
 * Drives a real ViewController with simulated mouse and key events, while the preferences, sharing
 * and click sound behind it are replaced by objects the test can read. A test puts a task file in
 * place, calls start() or startWithFixture(), acts through the click and type helpers, and checks
 * the table model, the recorders or the file's bytes. The window exists only after a start call,
 * so helpers that go through it need that call first. The task list belongs to the manager behind
 * tskMgr(), which outlives the window.
 */
#pragma once

#include "ScriptedDialogPresenter.h"
#include "TestHome.h"
#include "mainwindow/TaskTableModel.h"
#include "mainwindow/ViewController.h"
#include "model/TaskManager.h"
#include "services/MemoryPreferences.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"
#include "services/SharePresenter.h"
#include "services/SoundPlayer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// GoogleTest finds these printers by argument-dependent lookup, so they stand in the global
// namespace beside the Qt types. Without them a failed comparison falls back to generic printing.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace quenzo::test {

// Keys of the fixture "mixed-layouts.txt".
inline const QString quarterlyKey = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
inline const QString supplierKey = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
inline const QString archiveKey = QStringLiteral("C56A4180-65AA-42EC-A945-5FD21DEC0538");
inline const QString holidaysKey = QStringLiteral("E3B0C442-98FC-1C14-9AFB-F4C8996FB924");

struct ShareRecord {
    QString text;
    QObject* sender = nullptr;
};

class RecordingSharePresenter : public SharePresenter {
public:
    void share(const QString& text, QObject* sender) override { shares.push_back({text, sender}); }
    std::vector<ShareRecord> shares;
};

// The count lives outside the player, because the factory hands each player's ownership away. It
// adds up over several players and must outlive them.
class CountingSoundPlayer : public SoundPlayer {
public:
    explicit CountingSoundPlayer(int* plays)
        : plays_(plays) {}
    void prepareToPlay() override {}
    void play() override { ++*plays_; }

private:
    int* plays_;
};

// The main window on the offscreen platform with scripted dialogs, recorded shares and a
// counted click sound; the task file lives in this test's own documents folder.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&preferences);
        dialogs.allowUnscripted = true;
        Services::setShare(&sharing);
        Services::setSoundPlayerFactory([this](const QString&, QString*) {
            return std::make_unique<CountingSoundPlayer>(&soundPlays);
        });
        // The default centre is shared, so observers left by an earlier test in the same process
        // would answer this test's posts.
        NotificationCenter::defaultCenter().removeAllObservers();
        QDir().mkpath(documents());
    }

    // The window goes first, while the services it may still use are in place. The pointers and
    // the factory, which captures this, are then dropped before the fixture's members die.
    void TearDown() override {
        window.reset();
        NotificationCenter::defaultCenter().removeAllObservers();
        Services::setSoundPlayerFactory({});
        Services::setShare(nullptr);
        Services::setPreferences(nullptr);
    }

    static QString documents() {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    static QString taskFilePath() { return documents() + QStringLiteral("/quvixlist.txt"); }

    // Uses EXPECT because ASSERT needs a void function; a file that does not open fails the test
    // and yields empty bytes.
    static QByteArray fixture(const QString& name) {
        QFile file(fixturesDir() + QStringLiteral("/mainwindow/") + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    static void writeTaskFile(const QByteArray& bytes) {
        QFile file(taskFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker keeps a missing file distinct from an empty one. It holds no '^', so
    // taskFileRecords() gives 0 for it.
    static QByteArray taskFileBytes() {
        QFile file(taskFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return "<no file>";
        }
        return file.readAll();
    }
    static qint64 taskFileRecords() { return taskFileBytes().count('^'); }

    ViewController& start() {
        // The new window is built before the assignment destroys the old one, so a test that
        // restarts calls window.reset() first.
        window = std::make_unique<ViewController>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // The fixture's records without a key get one at start, which rewrites the file once:
    // startedFile holds it as the start left it.
    void startWithFixture() {
        writeTaskFile(fixture(QStringLiteral("mixed-layouts.txt")));
        start();
        startedFile = taskFileBytes();
    }

    QTableView* table() const { return window->tblView; }
    // The cast holds because the table shows the TaskTableModel directly, without a proxy; model
    // rows are therefore table rows.
    TaskTableModel* model() const { return static_cast<TaskTableModel*>(table()->model()); }
    QPushButton* button(const char* name) const {
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    // The texts of one column, row by row, as the table shows them.
    QStringList column(int column) const {
        QStringList texts;
        for (int row = 0; row < model()->rowCount(); ++row) {
            texts << model()->index(row, column).data().toString();
        }
        return texts;
    }
    QStringList names() const { return column(TaskTableModel::NameColumn); }
    // Gives -1 for a name the current view or search leaves out, and the first row when a cloned
    // task shares its name.
    int rowOf(const QString& name) const { return static_cast<int>(names().indexOf(name)); }
    int highlightedRow() const {
        const QModelIndexList rows = table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    void clickRow(int row) {
        const QRect cell = table()->visualRect(model()->index(row, TaskTableModel::NameColumn));
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the table.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void clickTask(const QString& name) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        clickRow(row);
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void chooseView(int view) {
        // Through the keyboard, as a user without a mouse would.
        QComboBox* views = window->viewSelection;
        views->setFocus();
        // One key press moves one entry: going from 0 to 3 also shows views 1 and 2. The view must
        // be an existing entry, or the loop would not end.
        while (views->currentIndex() < view) {
            QTest::keyClick(views, Qt::Key_Down);
        }
        while (views->currentIndex() > view) {
            QTest::keyClick(views, Qt::Key_Up);
        }
    }
    // Sends one key press per letter and adds to what is there: "wat" followed by "x" searches for
    // "watx".
    void typeSearch(const QString& text) { QTest::keyClicks(window->searchField, text); }

    // Whether each of the six selection buttons is enabled, in the order edit, delete, hide,
    // share, close, clone.
    std::vector<bool> selectionButtons() const {
        std::vector<bool> enabled;
        for (const char* name : {"editButton", "deleteButton", "hideButton", "shareButton",
                                 "closeButton", "cloneButton"}) {
            enabled.push_back(button(name)->isEnabled());
        }
        return enabled;
    }
    // The six here and below must match the number of names in selectionButtons(), as vectors of
    // different length never compare equal.
    static std::vector<bool> allEnabled() { return std::vector<bool>(6, true); }
    static std::vector<bool> allDisabled() { return std::vector<bool>(6, false); }

    MemoryPreferences preferences;
    ScriptedDialogPresenter dialogs;
    RecordingSharePresenter sharing;
    int soundPlays = 0;
    std::unique_ptr<ViewController> window;
    QByteArray startedFile;
};

} // namespace quenzo::test
