// The notes pane with the documents folder of the test, its timer fired by the test.

#include "PaneTestSupport.h"
#include "ScriptedDialogPresenter.h"

#include "panes/ViewControllerNotes.h"
#include "services/MemoryPreferences.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;
using namespace quenzo::test;

namespace {

class NotesPane : public testing::Test {
protected:
    void SetUp() override {
        NotificationCenter::defaultCenter().removeAllObservers();
        Services::setPreferences(&prefs);
        path = inDocuments(QStringLiteral("quvixnotes.txt"));
    }
    void TearDown() override {
        // The pane goes first, while the preferences and the notification center are still in
        // place for anything its destruction does. Left to the member destructors, it would go
        // after both had been reset.
        pane.reset();
        Services::setPreferences(nullptr);
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    ViewControllerNotes& open() {
        pane = std::make_unique<ViewControllerNotes>();
        pane->show();
        return *pane;
    }
    // Looked up by object name at every call, because hiding the pane removes its timer and
    // showing it brings one back; a stored pointer could dangle.
    QList<QTimer*> timers() const { return pane->findChildren<QTimer*>(QStringLiteral("timer")); }
    // Emits the timer's own signal, so whatever the pane connected to it runs at once instead of
    // after the 30 second interval. A failed ASSERT here leaves only tick(), not the calling test.
    void tick() {
        ASSERT_EQ(timers().size(), 1);
        QMetaObject::invokeMethod(timers()[0], "timeout");
    }
    // Sends real key events, so the pane sees the change as the user's typing. The destroyed-notes
    // test depends on that difference.
    void type(const QString& text) {
        pane->textEdit->setFocus();
        QTest::keyClicks(pane->textEdit, text);
    }
    QString fileText() const { return QString::fromUtf8(readBytes(path)); }

    ScriptedDialogPresenter dialogs;
    MemoryPreferences prefs;
    QString path;
    std::unique_ptr<ViewControllerNotes> pane;
};

TEST_F(NotesPane, FirstOpeningWritesOnTheTickAndOnClosingEvenWhenUnchanged) {
    open();
    EXPECT_EQ(pane->textEdit->toPlainText(), "");
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written on opening";

    tick();
    EXPECT_TRUE(QFile::exists(path));
    // A missing file would also compare equal to "" here, since readBytes() then returns a null
    // array. The existence check before it is what tells the two apart.
    EXPECT_EQ(readBytes(path), "") << "an empty text gives an empty file";

    type("Call the printer");
    EXPECT_TRUE(pane->close());
    EXPECT_EQ(fileText(), "Call the printer");

    // The file deleted behind the pane's back: the unchanged text is written again.
    pane->show();
    QFile::remove(path);
    tick();
    EXPECT_EQ(fileText(), "Call the printer");
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(NotesPane, OpensWithTheWholeFileAndTheCaretAtTheEnd) {
    writeBytes(path, "first line\nsecond line\nlast");
    open();
    EXPECT_EQ(pane->textEdit->toPlainText(), "first line\nsecond line\nlast");
    // characterCount() includes the final paragraph separator that every QTextDocument has. The 27
    // characters written above give a count of 28, and the last caret position is 27.
    EXPECT_EQ(pane->textEdit->textCursor().position(),
              pane->textEdit->document()->characterCount() - 1);
    type("!");
    pane->close();
    EXPECT_EQ(fileText(), "first line\nsecond line\nlast!");
}

TEST_F(NotesPane, DeletingAllTheTextWritesAnEmptyFile) {
    writeBytes(path, "to be cleared");
    open();
    pane->textEdit->selectAll();
    QTest::keyClick(pane->textEdit, Qt::Key_Delete);
    pane->close();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(readBytes(path), "");
}

TEST_F(NotesPane, TheTextRoundTripsAsTyped) {
    // No-break space, line separator and an emoji stay; CR LF comes back as LF.
    const QString stored = QStringLiteral("a\u00A0b\u2028c \U0001F600\r\nnext\n");
    writeBytes(path, stored.toUtf8());
    open();
    pane->textEdit->moveCursor(QTextCursor::End);
    // A paragraph break pasted into the text is a line feed in the file.
    pane->textEdit->insertPlainText(QStringLiteral("x\u2029y"));
    pane->close();
    // Only paragraph breaks are normalised: CR LF and the pasted U+2029 both become LF, while
    // U+00A0 and U+2028 survive. QTextDocument::toPlainText() would turn those two into a space
    // and a line feed, which is why the comparison below starts from toRawText().
    EXPECT_EQ(fileText(), QStringLiteral("a\u00A0b\u2028c \U0001F600\nnext\nx\ny"));

    // The new pane is never shown, so the text compared next must have been loaded by its
    // constructor.
    pane = std::make_unique<ViewControllerNotes>();
    EXPECT_EQ(NotesFile::fileText(pane->textEdit->document()->toRawText()), fileText());
}

TEST_F(NotesPane, AFileThatIsNotUtf8IsKeptBesideByteForByteBeforeTheFirstWrite) {
    // The byte 0xFF cannot occur in UTF-8, so decoding has to fail. The literal is split before
    // the "e" because a hex escape takes in every hex digit that follows, and \xdfe would not fit
    // a char.
    const QByteArray latin1 = "Gr\xfc\xdf"
                              "e\r\n\xff";
    writeBytes(path, latin1);
    // Scripted before open(), because the message about the unreadable file comes up during
    // opening.
    dialogs.press("OK");
    open();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.contains(path + ".unreadable-"))
        << dialogs.requests[0].text.toStdString();
    EXPECT_EQ(pane->textEdit->toPlainText(), "");
    EXPECT_EQ(readBytes(path), latin1) << "left as it is until the first write";
    EXPECT_TRUE(keptCopies("quvixnotes.txt").isEmpty());

    type("new notes");
    // One save does two things in order: the old bytes are set aside under the .unreadable- name,
    // then the typed text takes their place.
    tick();
    const QStringList kept = keptCopies("quvixnotes.txt");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(inDocuments(kept[0])), latin1);
    EXPECT_EQ(fileText(), "new notes");

    // Closing saves a second time. By now the file holds the pane's own text, so no further copy
    // may appear.
    pane->close();
    EXPECT_EQ(keptCopies("quvixnotes.txt").size(), 1) << "kept once";
    EXPECT_EQ(dialogs.requests.size(), 1) << "told once";
}

TEST_F(NotesPane, AFileThatCannotBeKeptIsNotReplacedAndClosingAsks) {
    // A folder in the file's place can be neither read nor kept.
    ASSERT_TRUE(QDir().mkpath(path));
    dialogs.press("OK");
    open();
    ASSERT_EQ(dialogs.requests.size(), 1);
    type("precious");

    tick();
    EXPECT_EQ(dialogs.requests.size(), 1) << "a timed save that fails stays quiet";
    EXPECT_TRUE(QFileInfo(path).isDir());

    // "No" declines to discard the text, so close() is refused; "Yes" at the end of the test lets
    // the text go and the pane close.
    dialogs.press("No");
    EXPECT_FALSE(pane->close());
    EXPECT_TRUE(pane->isVisible()) << "kept open to try again";
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests[1].question, "The notes could not be saved.");
    EXPECT_EQ(dialogs.requests[1].buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(timers().size(), 1) << "the ticks go on";

    // With the folder gone the same unsaved text can be written, so this close needs no scripted
    // answer.
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(pane->close()) << "the folder is gone: the save works";
    EXPECT_EQ(fileText(), "precious");

    // The folder is put back while the pane is showing, so the save on closing fails once more and
    // the other answer can be tried.
    pane->show();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    dialogs.press("Yes");
    EXPECT_TRUE(pane->close()) << "the user chose to discard";
}

TEST_F(NotesPane, EachShowingRunsExactlyOneTimer) {
    open();
    ASSERT_EQ(timers().size(), 1);
    EXPECT_TRUE(timers()[0]->isActive());
    EXPECT_EQ(timers()[0]->interval(), 30000);
    QTimer* first = timers()[0];

    // Hiding both saves and removes the timer, so a hidden pane has no ticks and the next showing
    // starts from none.
    pane->hide();
    EXPECT_TRUE(timers().isEmpty());
    EXPECT_TRUE(QFile::exists(path)) << "saved when it went";
    pane->show();
    ASSERT_EQ(timers().size(), 1);
    EXPECT_TRUE(timers()[0]->isActive());
    // Showing a pane that is already visible must not add a second timer, or saves would come
    // twice per interval.
    pane->show();
    EXPECT_EQ(timers().size(), 1);
    (void)first;
}

TEST_F(NotesPane, TheTextColourFollowsTheAppearanceAtEveryShow) {
    prefs.setValue("AppleInterfaceStyle", "Dark");
    open();
    EXPECT_EQ(pane->textEdit->palette().color(QPalette::Text), QColor(Qt::white));
    // The colour is read when the pane is shown, so a change of the preference has no effect until
    // the hide and show below.
    prefs.setValue("AppleInterfaceStyle", "Light");
    EXPECT_EQ(pane->textEdit->palette().color(QPalette::Text), QColor(Qt::white))
        << "not followed while shown";
    pane->hide();
    pane->show();
    EXPECT_EQ(pane->textEdit->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(NotesPane, DestroyedNotesAreDroppedAndNotWrittenUntilTheUserTypes) {
    writeBytes(path, "old notes");
    open();
    // The file is removed before the notice is posted, so any file found later must have been
    // written by the pane.
    ASSERT_TRUE(QFile::remove(path));
    NotificationCenter::defaultCenter().post(Notification::destroyedNotes);
    EXPECT_EQ(pane->textEdit->toPlainText(), "");

    // Elsewhere even an empty, unchanged text is written on the tick and on hiding. After the
    // notice both have to hold back, or the destroyed file would reappear as an empty one.
    tick();
    pane->hide();
    EXPECT_FALSE(QFile::exists(path)) << "neither the tick nor the hiding writes";
    pane->show();

    // Typing lifts the hold, and the next tick writes only the new text, without "old notes".
    type("fresh");
    tick();
    EXPECT_EQ(fileText(), "fresh");

    // A second round with the pane still showing: the hold must take effect again after a normal
    // save, and cover closing too.
    ASSERT_TRUE(QFile::remove(path));
    NotificationCenter::defaultCenter().post(Notification::destroyedNotes);
    EXPECT_TRUE(pane->close());
    EXPECT_FALSE(QFile::exists(path)) << "nor does closing";
}

} // namespace
