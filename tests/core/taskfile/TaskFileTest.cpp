/*
 * Checks how a TaskManager's list is saved to and loaded from a real file in a temporary folder,
 * and what the user is told when that goes wrong. The tests put bytes or a list in place, run
 * read() and write(), and compare the bytes on disk, the loaded tasks and the messages caught by
 * the fixture's dialogs object. A TaskFile carries state from call to call, such as an original
 * still to be kept or a failure already reported, so the tests of those cases stay with one
 * object.
 */
#include "taskfile/TaskFile.h"
#include "ScriptedDialogPresenter.h"
#include "TaskFileTestSupport.h"
#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "services/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quenzo;
using namespace quenzo::test;

namespace {

class TaskFileTest : public testing::Test {
protected:
    void SetUp() override {
        dialogs.allowUnscripted = true;
        setDiagnosticsEnabled(false);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("quvixlist.txt"));
    }
    // Both settings outlive the fixture; a dark appearance left behind would invert the colours of
    // the next test.
    void TearDown() override {
        Services::preferences().remove(TaskManager::appearanceKey);
        setDiagnosticsEnabled(true);
    }

    static void setDark(bool dark) {
        if (dark) {
            Services::preferences().setValue(TaskManager::appearanceKey, QStringLiteral("Dark"));
        } else {
            Services::preferences().remove(TaskManager::appearanceKey);
        }
    }

    // The times of day given here, 15:00 and 9:00, do not survive saving, since the file stores
    // dates only; a loaded task has the start of the day.
    static QString add(TaskManager& manager, const QString& key, const QString& name,
                       const TaskColor& color = TaskColor::white()) {
        return manager.addTask(key, QDateTime(QDate(2026, 12, 7), QTime(15, 0)), name,
                               QStringLiteral("desc"), color,
                               QDateTime(QDate(2026, 12, 9), QTime(9, 0)), 0, 1,
                               QStringLiteral("Open"), QStringLiteral("Low"), false, 8, 0, 17, 0,
                               QStringLiteral("Client"), QStringLiteral("Member"));
    }

    void useFixture(const QString& name) { writeBytes(path, fixtureBytes(name)); }

    QTemporaryDir dir;
    QString path;
    // As a member it is installed before SetUp() runs and taken out again when the fixture is
    // destroyed, so a test has to do neither.
    ScriptedDialogPresenter dialogs;
};

QStringList keys(const QList<task>& tasks) {
    QStringList result;
    for (const task& t : tasks) {
        result.append(t.key);
    }
    return result;
}

} // namespace

// A missing file is no error: read() succeeds without a message. Writing no tasks still creates
// the file, with zero bytes, and reading that gives the empty list again.
TEST_F(TaskFileTest, NoFileAndNoTasksAreTheSameEmptyList) {
    TaskManager manager;
    TaskFile file(path);

    EXPECT_TRUE(file.read(manager));
    EXPECT_TRUE(manager.tasks.isEmpty());
    EXPECT_TRUE(manager.backupTasks.isEmpty());

    ASSERT_TRUE(file.write(manager));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(fileBytes(path), QByteArray());

    TaskManager again;
    EXPECT_TRUE(TaskFile(path).read(again));
    EXPECT_TRUE(again.tasks.isEmpty());
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(TaskFileTest, WritesEachTaskAsOneRecordOfTwentyFields) {
    TaskManager manager;
    manager.addTask(QStringLiteral("0F2C8E2A-1B3D-4C5E-8F90-A1B2C3D4E5F6"),
                    QDateTime(QDate(2026, 12, 7), QTime(15, 0)), QStringLiteral("Call Müller"),
                    QStringLiteral("First line\nSecond line"), TaskColor::rgba(1.0, 0.5, 0.0, 1.0),
                    QDateTime(QDate(2027, 1, 15), QTime(8, 30)), 1, -1, QStringLiteral("Closed"),
                    QStringLiteral("Urgent"), true, 9, 5, 17, 45, QStringLiteral("Acme"),
                    QStringLiteral("Ann"));
    manager.addTask(QStringLiteral("K2"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                    QStringLiteral("No colour"), QString(), TaskColor{},
                    QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 0, 0, QString(), QString(), false, 0,
                    0, 0, 0, QString(), QString());

    ASSERT_TRUE(TaskFile(path).write(manager));

    // Dates are month, day and two-digit year and lose the time of day, hours and minutes have no
    // leading zero (9:05 is "9|5"), whole colour components keep their ".0", and empty texts leave
    // empty fields so that the count stays at twenty. A task without a colour is stored as opaque
    // white.
    EXPECT_EQ(fileBytes(path),
              QStringLiteral("12/07/26|Call Müller|First line\nSecond line|1.0|0.5|0.0|1.0|"
                             "01/15/27|1|-1|Closed|Urgent|0F2C8E2A-1B3D-4C5E-8F90-A1B2C3D4E5F6|"
                             "true|9|5|17|45|Acme|Ann^"
                             "03/01/26|No colour||1.0|1.0|1.0|1.0|03/02/26|0|0|||K2|false|0|0|0|"
                             "0||^")
                  .toUtf8());
}

TEST_F(TaskFileTest, EveryFieldReadsBackAsWritten) {
    TaskManager manager;
    manager.addTask(QStringLiteral("A"), QDateTime(QDate(2026, 12, 7), QTime(15, 0)),
                    QStringLiteral("Ünïcode ✓ 日本"), QStringLiteral("Two\nlines"),
                    TaskColor::rgba(0.19999999999999996, 1e-05, 0.00012, 0.75),
                    QDateTime(QDate(2027, 1, 15), QTime(8, 30)), 3, 2, QStringLiteral("Waiting"),
                    QStringLiteral("High"), true, 23, 59, 0, 1, QStringLiteral("Acme"),
                    QStringLiteral("Ann"));
    add(manager, QStringLiteral("B"), QStringLiteral("Second"));
    ASSERT_TRUE(TaskFile(path).write(manager));

    TaskManager loaded;
    ASSERT_TRUE(TaskFile(path).read(loaded));

    ASSERT_EQ(loaded.tasks.size(), 2);
    const task& t = loaded.tasks[0];
    EXPECT_EQ(t.key, "A");
    EXPECT_EQ(t.date, localDayStart(2026, 12, 7));
    EXPECT_EQ(t.name, "Ünïcode ✓ 日本");
    EXPECT_EQ(t.desc, "Two\nlines");
    // The components must come back as the very same doubles, so the writer has to put out enough
    // digits; 0.19999999999999996 shortened to 0.2 would fail here.
    EXPECT_EQ(t.color, TaskColor::rgba(0.19999999999999996, 1e-05, 0.00012, 0.75));
    EXPECT_EQ(t.due, localDayStart(2027, 1, 15));
    EXPECT_EQ(t.status, 3);
    EXPECT_EQ(t.priority, 2);
    EXPECT_EQ(t.statusName, "Waiting");
    EXPECT_EQ(t.priorityName, "High");
    EXPECT_TRUE(t.hidden);
    EXPECT_EQ(t.startHour, 23);
    EXPECT_EQ(t.startMin, 59);
    // An end before the start, 23:59 to 0:01, is kept as it stands.
    EXPECT_EQ(t.endHour, 0);
    EXPECT_EQ(t.endMin, 1);
    EXPECT_EQ(t.client, "Acme");
    EXPECT_EQ(t.teamMember, "Ann");
    EXPECT_EQ(keys(loaded.backupTasks), keys(loaded.tasks));
}

TEST_F(TaskFileTest, SeparatorsInTextsStayInsideTheirRecord) {
    TaskManager manager;
    manager.addTask(QStringLiteral("KEY|^1"), QDateTime(QDate(2026, 12, 7), QTime(15, 0)),
                    QStringLiteral("Buy a|b^c"), QStringLiteral("x|y"), TaskColor::white(),
                    QDateTime(QDate(2026, 12, 8), QTime(0, 0)), 0, 0, QStringLiteral("Open|"),
                    QStringLiteral("^Low"), false, 8, 0, 17, 0, QStringLiteral("Client|One"),
                    QStringLiteral("Team^Two"));
    add(manager, QStringLiteral("NEXT"), QStringLiteral("Untouched"));
    ASSERT_TRUE(TaskFile(path).write(manager));

    TaskManager loaded;
    ASSERT_TRUE(TaskFile(path).read(loaded));

    ASSERT_EQ(loaded.tasks.size(), 2);
    const task& t = loaded.tasks[0];
    EXPECT_EQ(t.key, u"KEY\uFF5C\uFF3E1");
    EXPECT_EQ(t.name, u"Buy a\uFF5Cb\uFF3Ec");
    EXPECT_EQ(t.desc, u"x\uFF5Cy");
    EXPECT_EQ(t.statusName, u"Open\uFF5C");
    EXPECT_EQ(t.priorityName, u"\uFF3ELow");
    EXPECT_EQ(t.client, u"Client\uFF5COne");
    EXPECT_EQ(t.teamMember, u"Team\uFF3ETwo");
    EXPECT_EQ(loaded.tasks[1].key, "NEXT");
    EXPECT_EQ(loaded.tasks[1].name, "Untouched");
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(TaskFileTest, MixedLayoutsLoadInFileOrder) {
    useFixture(QStringLiteral("mixed-layouts.txt"));
    TaskManager manager;

    ASSERT_TRUE(TaskFile(path).read(manager));

    ASSERT_EQ(manager.tasks.size(), 6);
    EXPECT_EQ(manager.tasks[0].name, "Old twelve");
    EXPECT_EQ(manager.tasks[0].key.size(), 36);
    EXPECT_EQ(manager.tasks[1].key, "AAAAAAAA-1111-2222-3333-444444444444");
    EXPECT_EQ(manager.tasks[1].date, localDayStart(2026, 3, 2));
    EXPECT_EQ(manager.tasks[1].startHour, 8);
    EXPECT_TRUE(manager.tasks[2].hidden);
    EXPECT_EQ(manager.tasks[3].startHour, 7);
    EXPECT_EQ(manager.tasks[3].startMin, 45);
    EXPECT_EQ(manager.tasks[4].client, "Client A");
    // The last record has no times: it takes those of the record before it.
    EXPECT_EQ(manager.tasks[5].startHour, 9);
    EXPECT_EQ(manager.tasks[5].startMin, 30);
    EXPECT_EQ(manager.tasks[5].endHour, 18);
    // Loading changes the manager too: the last times read stay behind as its defaults.
    EXPECT_EQ(manager.defaultStartHour, 9);
    EXPECT_EQ(keys(manager.backupTasks), keys(manager.tasks));
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(TaskFileTest, DuringASearchTheWholeListIsWritten) {
    TaskManager manager;
    add(manager, QStringLiteral("A"), QStringLiteral("apple"));
    add(manager, QStringLiteral("B"), QStringLiteral("banana"));
    add(manager, QStringLiteral("C"), QStringLiteral("cherry"));
    // During a search tasks holds only the matches and backupTasks the whole list, which add() has
    // filled along with tasks. Writing tasks here would drop A and C from the file.
    manager.setIsSearching(true);
    manager.tasks = {manager.backupTasks[1]};

    ASSERT_TRUE(TaskFile(path).write(manager));

    TaskManager loaded;
    TaskFile(path).read(loaded);
    EXPECT_EQ(keys(loaded.tasks), QStringList({"A", "B", "C"}));
}

TEST_F(TaskFileTest, ReadingDuringASearchAddsToTheFullList) {
    useFixture(QStringLiteral("mixed-layouts.txt"));
    TaskManager manager;
    add(manager, QStringLiteral("A"), QStringLiteral("apple"));
    add(manager, QStringLiteral("B"), QStringLiteral("banana"));
    manager.setIsSearching(true);
    manager.tasks = {manager.backupTasks[1]};

    ASSERT_TRUE(TaskFile(path).read(manager));

    // The six records of the fixture join the two tasks in backupTasks, giving 8, while the
    // visible matches stay as they are, so B remains the only one shown.
    EXPECT_EQ(keys(manager.tasks), QStringList{"B"});
    EXPECT_EQ(manager.backupTasks.size(), 8);
}

TEST_F(TaskFileTest, DarkAppearanceKeepsTheStoredComponents) {
    useFixture(QStringLiteral("colours.txt"));
    setDark(true);
    TaskManager manager;
    TaskFile file(path);

    ASSERT_TRUE(file.read(manager));

    // The object remembers that the colours it loaded are held inverted, while the file keeps the
    // light form. Alpha is not inverted, so 0.4 stays 0.4.
    EXPECT_TRUE(file.heldColorsInverted());
    EXPECT_DOUBLE_EQ(manager.tasks[0].color.red, 0.8);
    EXPECT_EQ(manager.tasks[0].color.alpha, 0.4);
    EXPECT_EQ(manager.tasks[1].color, TaskColor::rgba(0.75, 0.5, 0.25, 1.0));

    // A task added in the dark appearance is held inverted too, and stored as chosen in light.
    add(manager, QStringLiteral("NEW"), QStringLiteral("Added in dark"), TaskColor::black());
    ASSERT_TRUE(file.write(manager));

    // 1.0 - (1.0 - 0.2) is not 0.2 in doubles; components that invert exactly come back as they
    // were.
    const QList<QByteArray> records = fileBytes(path).split('^');
    // Red goes from 0.2 to 0.8 to 0.19999999999999996, while blue comes back exactly: 0.9 becomes
    // 0.09999999999999998 and then 0.9 again.
    EXPECT_TRUE(records[0].contains("|0.19999999999999996|0.5|0.9|0.4|")) << records[0].data();
    EXPECT_TRUE(records[1].contains("|0.25|0.5|0.75|1.0|")) << records[1].data();
    EXPECT_TRUE(records[2].contains("|1.0|1.0|1.0|1.0|")) << records[2].data();
}

TEST_F(TaskFileTest, ReloadAfterAnAppearanceChangeStoresTheSameComponents) {
    useFixture(QStringLiteral("colours.txt"));
    // Only the second record is compared: its 0.25, 0.5 and 0.75 are exact in binary, so any
    // number of inversions gives the same bytes. The first record's 0.2 would change on its first
    // trip through dark.
    const QByteArray exact = fixtureBytes(QStringLiteral("colours.txt")).split('^')[1];
    TaskManager manager;
    TaskFile file(path);

    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        manager.tasks.clear();
        ASSERT_TRUE(file.read(manager));
        EXPECT_EQ(file.heldColorsInverted(), dark);
        EXPECT_EQ(manager.tasks[1].color.red, dark ? 0.75 : 0.25);

        ASSERT_TRUE(file.write(manager));
        EXPECT_EQ(fileBytes(path).split('^')[1], exact);
    }
}

TEST_F(TaskFileTest, AFailedWriteIsReportedOnceAndRetriedWithTheNextChange) {
    TaskManager manager;
    add(manager, QStringLiteral("A"), QStringLiteral("First"));
    TaskFile file(path);
    // Read while the path is still free: a folder found by read() would count as an unreadable
    // original and lead to other messages.
    file.read(manager);
    // A folder in the file's place makes the write fail whoever runs the test, which missing
    // permissions would not do for an administrator account.
    ASSERT_TRUE(QDir().mkdir(path));

    EXPECT_FALSE(file.write(manager));
    EXPECT_TRUE(file.lastWriteFailed());
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.contains(path));
    EXPECT_EQ(dialogs.requests[0].buttons, QStringList{"OK"});

    add(manager, QStringLiteral("B"), QStringLiteral("Second"));
    EXPECT_FALSE(file.write(manager));
    // The second failure in a row is silent; otherwise a message would follow each change for as
    // long as the folder stands there.
    EXPECT_EQ(dialogs.requests.size(), 1);
    EXPECT_FALSE(file.heldColorsInverted());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(file.write(manager));
    EXPECT_FALSE(file.lastWriteFailed());
    // Two records: a write stores the whole list, so task A, whose own write failed, is saved
    // together with B.
    EXPECT_EQ(fileBytes(path).count('^'), 2);

    // After a success the next failure is reported again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(file.write(manager));
    EXPECT_EQ(dialogs.requests.size(), 2);
    EXPECT_TRUE(keptCopies(path).isEmpty());
}

TEST_F(TaskFileTest, TheFolderIsMadeWhenMissingAndAFolderThatCannotBeMadeFailsTheWrite) {
    TaskManager manager;
    add(manager, QStringLiteral("A"), QStringLiteral("First"));

    const QString deeper = dir.filePath(QStringLiteral("new/deeper/quvixlist.txt"));
    EXPECT_TRUE(TaskFile(deeper).write(manager));
    EXPECT_EQ(fileBytes(deeper).count('^'), 1);

    writeBytes(dir.filePath(QStringLiteral("blocker")), "a file, not a folder");
    TaskFile blocked(dir.filePath(QStringLiteral("blocker/quvixlist.txt")));
    EXPECT_FALSE(blocked.write(manager));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.contains(dir.filePath(QStringLiteral("blocker"))));
}

TEST_F(TaskFileTest, TheDefaultFileLivesInTheDocumentsFolder) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(QDir::homePath()));
    QDir(documents).removeRecursively();

    EXPECT_EQ(TaskFile::defaultPath(), documents + QStringLiteral("/quvixlist.txt"));
    // No write has happened, so it is defaultPath() itself that creates the folder.
    EXPECT_TRUE(QFileInfo(documents).isDir());
    EXPECT_EQ(TaskFile().path(), TaskFile::defaultPath());
}

TEST_F(TaskFileTest, AnUndecodableFileIsKeptBesideBeforeTheFirstWrite) {
    {
        const QByteArray original = fixtureBytes(QStringLiteral("undecodable.txt"));
        writeBytes(path, original);
        TaskManager manager;
        TaskFile file(path);

        EXPECT_FALSE(file.read(manager));
        EXPECT_TRUE(manager.tasks.isEmpty());
        ASSERT_EQ(dialogs.requests.size(), 1);
        // The copy does not exist yet. Its name is settled when the file is read, so the message
        // can give it, and the first write then uses that very name.
        EXPECT_TRUE(dialogs.requests[0].text.contains(path + QStringLiteral(".unreadable-")));
        // Read again (an appearance change) before any write: nothing new to tell.
        file.read(manager);
        EXPECT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(fileBytes(path), original);

        add(manager, QStringLiteral("A"), QStringLiteral("Entered after the start"));
        ASSERT_TRUE(file.write(manager));
        add(manager, QStringLiteral("B"), QStringLiteral("And another"));
        ASSERT_TRUE(file.write(manager));

        // Two writes, one copy: only the first write replaces the original; the second replaces a
        // file that this object wrote itself.
        const QStringList kept = keptCopies(path);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(dialogs.requests[0].text.contains(kept[0]));
        EXPECT_EQ(fileBytes(dir.filePath(kept[0])), original);
        EXPECT_EQ(fileBytes(path).count('^'), 2);
        QFile::remove(dir.filePath(kept[0]));
    }
}

TEST_F(TaskFileTest, WhatFollowsTheLastRecordIsOneSkippedRecord) {
    // The fixture ends with a line break after its last "^".
    const QByteArray records = fixtureBytes(QStringLiteral("mixed-layouts.txt")).trimmed();
    // Without the final "^" the sixth record is no longer ended: five load and the sixth counts as
    // skipped.
    const QByteArray lastCutOff = records.chopped(1);
    struct Case {
        const char* what;
        QByteArray bytes;
        int tasks;
        bool skipped;
    };
    // Bad bytes after the last "^" cost only the cut-off record, so read() still succeeds in these
    // cases; bad bytes before it make the whole file undecodable. A remaining line break or a
    // byte-order mark alone counts as nothing. The mark and the date are two literals because a
    // hex escape takes all the hex digits after it: "\xBF03" would be one character.
    const Case cases[] = {
        {"cut off inside a character", lastCutOff + "\xc3", 5, true},
        {"cut off after a whole character", lastCutOff, 5, true},
        {"bad bytes after the last record", records + "\xff\xfe", 6, true},
        {"text without any record", "03/15/24|Half a record \xc3\xa9", 0, true},
        {"a byte-order mark and a cut-off text",
         "\xEF\xBB\xBF"
         "03/15/24|\xe2\x82",
         0, true},
        {"a line break after the last record", records + "\r\n", 6, false},
        {"a byte-order mark alone", "\xEF\xBB\xBF", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so a copy left by an earlier case would spoil the count of
        // one below.
        for (const QString& kept : keptCopies(path)) {
            QFile::remove(dir.filePath(kept));
        }
        dialogs.requests.clear();
        writeBytes(path, c.bytes);
        TaskManager manager;
        TaskFile file(path);

        EXPECT_TRUE(file.read(manager));
        EXPECT_EQ(manager.tasks.size(), c.tasks);
        if (!c.skipped) {
            EXPECT_TRUE(dialogs.requests.isEmpty());
            ASSERT_TRUE(file.write(manager));
            EXPECT_TRUE(keptCopies(path).isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_TRUE(dialogs.requests[0].text.startsWith(QStringLiteral("1 record ")))
            << dialogs.requests[0].text.toStdString();
        ASSERT_TRUE(file.write(manager));
        const QStringList kept = keptCopies(path);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(fileBytes(dir.filePath(kept[0])), c.bytes);
        // The rewritten file holds the loaded records only; where none was loaded it is now empty
        // and the text lives on in the copy alone.
        EXPECT_EQ(fileBytes(path).count('^'), c.tasks);
    }
}

TEST_F(TaskFileTest, AKeptCopyIsNeverOverwritten) {
    const QByteArray first = fixtureBytes(QStringLiteral("undecodable.txt"));
    // There is no "^" in it, so this counts as one cut-off record instead of an undecodable file;
    // both ways lead to a copy.
    const QByteArray second = "second\xff";
    for (const QByteArray& original : {first, second}) {
        writeBytes(path, original);
        TaskManager manager;
        TaskFile file(path);
        file.read(manager);
        ASSERT_TRUE(file.write(manager));
    }

    // Both within the same second: the second copy takes the next free name.
    const QStringList kept = keptCopies(path);
    ASSERT_EQ(kept.size(), 2);
    QList<QByteArray> contents;
    for (const QString& name : kept) {
        contents.append(fileBytes(dir.filePath(name)));
    }
    EXPECT_TRUE(contents.contains(first));
    EXPECT_TRUE(contents.contains(second));
}

TEST_F(TaskFileTest, SkippedRecordsAreCountedAndTheOriginalIsKept) {
    useFixture(QStringLiteral("skipped-records.txt"));
    const QByteArray original = fixtureBytes(QStringLiteral("skipped-records.txt"));
    TaskManager manager;
    TaskFile file(path);

    // Skipped records do not fail the read: it returns true and the good ones are loaded, unlike
    // an undecodable file, which gives no tasks at all.
    EXPECT_TRUE(file.read(manager));

    EXPECT_EQ(keys(manager.tasks), QStringList({"11111111-AAAA-BBBB-CCCC-DDDDDDDDDDDD",
                                                "33333333-AAAA-BBBB-CCCC-DDDDDDDDDDDD"}));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.startsWith(QStringLiteral("2 records ")))
        << dialogs.requests[0].text.toStdString();
    EXPECT_TRUE(dialogs.requests[0].text.contains(path + QStringLiteral(".unreadable-")));
    EXPECT_TRUE(keptCopies(path).isEmpty());

    ASSERT_TRUE(file.write(manager));

    const QStringList kept = keptCopies(path);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(dir.filePath(kept[0])), original);
    // The two skipped records are gone from the new file, which is why the copy has to be made
    // before the original is replaced.
    EXPECT_EQ(fileBytes(path).count('^'), 2);
}

TEST_F(TaskFileTest, AFileThatCannotBeReadIsNotReplaced) {
    ASSERT_TRUE(QDir().mkdir(path));
    writeBytes(path + QStringLiteral("/inside"), "kept");
    TaskManager manager;
    TaskFile file(path);

    // Unlike a missing file, something that exists but cannot be read fails the read, and the
    // object remembers it: the later write() refuses as well, since replacing it could destroy
    // content that was never loaded.
    EXPECT_FALSE(file.read(manager));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.contains(QStringLiteral("it is a folder")));

    add(manager, QStringLiteral("A"), QStringLiteral("New"));
    EXPECT_FALSE(file.write(manager));
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_TRUE(dialogs.requests[1].text.contains(QStringLiteral("left as it is")));
    EXPECT_EQ(fileBytes(path + QStringLiteral("/inside")), "kept");

    // Once the obstacle is gone there is nothing left to keep, and the write goes through.
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(file.write(manager));
    EXPECT_EQ(fileBytes(path).count('^'), 1);
    EXPECT_TRUE(keptCopies(path).isEmpty());
}

TEST_F(TaskFileTest, LargeFilesAreReadWholeAcrossTheirBlocks) {
    TaskManager manager;
    for (int i = 0; i < 3000; ++i) {
        // The dash takes three bytes in UTF-8 and the ü two, so a block may end inside a
        // character; its bytes must then be joined with those of the next block before decoding.
        add(manager, QStringLiteral("K%1").arg(i), QStringLiteral("Task %1 – ü").arg(i));
    }
    // One record far longer than the blocks the file is read in.
    manager.tasks[1500].desc = QString(200000, u'd') + QStringLiteral("日本");
    ASSERT_TRUE(TaskFile(path).write(manager));
    const QByteArray written = fileBytes(path);
    ASSERT_GT(written.size(), 500000);

    // The mark's three bytes shift all that follows, so the blocks end at other places in the
    // text, and the mark must not become part of the first date.
    const QByteArray withMark = "\xEF\xBB\xBF" + written;
    for (const QByteArray& bytes : {written, withMark}) {
        writeBytes(path, bytes);
        TaskManager loaded;
        ASSERT_TRUE(TaskFile(path).read(loaded));
        ASSERT_EQ(keys(loaded.tasks), keys(manager.tasks));
        EXPECT_EQ(loaded.tasks[1500].desc, manager.tasks[1500].desc);
        EXPECT_EQ(loaded.tasks[2999].name, u"Task 2999 – ü");
    }
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(TaskFileTest, BadBytesLateInALargeFileLeaveTheListAsItWas) {
    TaskManager manager;
    for (int i = 0; i < 3000; ++i) {
        add(manager, QStringLiteral("K%1").arg(i), QStringLiteral("Task %1").arg(i));
    }
    ASSERT_TRUE(TaskFile(path).write(manager));
    QByteArray bytes = fileBytes(path);
    // 0xC3 starts a two-byte character, but 0x28 cannot continue one. The place lies before the
    // file's last "^", so this is an undecodable file and not a cut-off end.
    bytes.insert(bytes.size() - 100, "\xC3\x28");
    writeBytes(path, bytes);

    TaskManager loaded;
    loaded.defaultStartHour = 6;
    EXPECT_FALSE(TaskFile(path).read(loaded));

    // Thousands of good records come before the bad bytes, yet none is added, and the default hour
    // stays 6 although those records carry 8: the manager is changed only once the whole file has
    // proved decodable.
    EXPECT_TRUE(loaded.tasks.isEmpty());
    EXPECT_TRUE(loaded.backupTasks.isEmpty());
    EXPECT_EQ(loaded.defaultStartHour, 6);
    EXPECT_EQ(dialogs.requests.size(), 1);
}

TEST_F(TaskFileTest, ReplacingTheFileKeepsItsPermissionsAndItsLink) {
    TaskManager manager;
    add(manager, QStringLiteral("A"), QStringLiteral("First"));
    const QString real = dir.filePath(QStringLiteral("elsewhere/tasks.txt"));
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    writeBytes(real, "");
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(real, path));

    // Here path is a link to the real file. Replacing the link by a plain file would leave
    // elsewhere/tasks.txt out of date, so the new content has to go to the link's target.
    ASSERT_TRUE(TaskFile(path).write(manager));

    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(fileBytes(real).count('^'), 1);
    // permissions() also reports what the current user may do; the mask leaves just the owner,
    // group and other bits, which can be compared with those set above.
    const QFileDevice::Permissions ownerGroupOther =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
        QFile::ExeOther;
    EXPECT_EQ(QFileInfo(real).permissions() & ownerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files),
              QStringList{"tasks.txt"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{"quvixlist.txt"});
}

TEST_F(TaskFileTest, AFileOfSeparatorsOnlyGivesNoTasks) {
    // Each "^" ends an empty piece with too few fields, which makes 200000 skipped records; the
    // read still succeeds, since skipping is not failing.
    writeBytes(path, QByteArray(200000, '^') + QByteArray(300000, '|'));
    TaskManager manager;

    EXPECT_TRUE(TaskFile(path).read(manager));

    EXPECT_TRUE(manager.tasks.isEmpty());
    ASSERT_EQ(dialogs.requests.size(), 1);
    // The separators after the last "^" count as one record cut off.
    EXPECT_TRUE(dialogs.requests[0].text.startsWith(QStringLiteral("200001 records ")));
}
