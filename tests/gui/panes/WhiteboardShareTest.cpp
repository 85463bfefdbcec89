// Sharing the whiteboard: saved first, the window closes, and the menu still opens at the share
// button's place with the picture and its two texts.

#include "FileDialogDriver.h"
#include "MenuDriver.h"
#include "PaneTestSupport.h"
#include "ScriptedDialogPresenter.h"

#include "common/GuiServices.h"
#include "common/ShareMenuPresenter.h"
#include "model/StorePage.h"
#include "panes/ViewControllerWhiteboard.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"

#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// The text expected after the title line, both in the copied text and in the mail body. It is
// built during static initialisation, before a test has set up any service.
const QString footer =
    QStringLiteral("Sent with Quenzo. Download from the App Store for Mac:\n\n") +
    storePageAddress() + QStringLiteral("\n");

// Puts a real whiteboard pane together with scripted dialogs. The presenter behind
// shareMenuPresenter() outlives each test, so what a test changes there has to be put back in
// TearDown.
class WhiteboardShare : public testing::Test {
protected:
    void SetUp() override {
        NotificationCenter::defaultCenter().removeAllObservers();
        installGuiServices();
        // Set after installGuiServices, so the scripted presenter is the one in force.
        Services::setDialogs(&dialogs);
        path = inDocuments(QStringLiteral("quvixlistwhiteboard.png"));
        // A picture left by an earlier test must not satisfy the clipboard checks.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // Undoes fakeMailProgram, whose setting would otherwise reach the next test.
        shareMenuPresenter().setMailProgram(QStringLiteral("xdg-email"));
        // The QPointer is null once the pane has closed and deleted itself, so this deletes only a
        // pane that a test left open.
        delete pane;
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    // Opens a pane, which goes when closed, with one stroke drawn.
    void openAndDraw() {
        pane = new ViewControllerWhiteboard;
        pane->setAttribute(Qt::WA_DeleteOnClose);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
        // The stroke runs level from x 20 to x 120 at y 30, so the tests look for black at its
        // middle, (70, 30).
        drag(pane->line(), {{20, 30}, {120, 30}});
    }

    // Opens a pane with one stroke drawn and the file then removed, and shares it.
    void drawAndShare() {
        openAndDraw();
        // Removing succeeds only if the file exists, so this also proves that drawing alone saved
        // the board. A file found there later must come from the share.
        ASSERT_TRUE(QFile::remove(path));
        // Taken before the click, because the button goes away with its pane.
        buttonAt = pane->shareButton->mapToGlobal(QPoint(0, 0));
        QTest::mouseClick(pane->shareButton, Qt::LeftButton);
    }

    // A mail program that records its arguments, one per line of `argsFile`, and ends with
    // `exitCode`.
    void fakeMailProgram(int exitCode) {
        const QString script = QDir::homePath() + QStringLiteral("/fake-xdg-email");
        // Each argument is written with a NUL after it, so the line breaks inside the message body
        // don't split it. %1 becomes the output file and %2 the exit code.
        writeBytes(script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; "
                                          "done > \"%1\"\nexit %2\n")
                               .arg(argsFile())
                               .arg(exitCode)
                               .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        shareMenuPresenter().setMailProgram(script);
    }
    static QString argsFile() { return QDir::homePath() + QStringLiteral("/mail-args"); }

    ScriptedDialogPresenter dialogs;
    QString path;
    QPointer<ViewControllerWhiteboard> pane;
    QPoint buttonAt;
};

TEST_F(WhiteboardShare, SavesFirstClosesAndCopiesThePictureWithItsTexts) {
    drawAndShare();
    EXPECT_TRUE(QFile::exists(path)) << "the share saved the board again";
    // The deletion runs from the event loop, so the test has to wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.isNull(); })) << "the window closed";

    QMenu* menu = waitForMenu();
    ASSERT_NE(menu, nullptr) << "the menu shows once the pane is gone";
    // The menu's top is level with the button's top, and its right edge doesn't pass the button's
    // left edge.
    EXPECT_EQ(menu->geometry().top(), buttonAt.y());
    EXPECT_LE(menu->geometry().right(), buttonAt.x());
    chooseFromMenu("shareCopy");

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("Whiteboard\n") + footer);
    const QImage copied = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.pixel(70, 30), qRgb(0, 0, 0));
    // QImage equality also compares the pixel format, so the saved picture is converted to the
    // format of the copy first.
    EXPECT_EQ(copied, QImage::fromData(readBytes(path)).convertToFormat(copied.format()));
}

// The board could not be saved: what is shared is the board as shown, not an older picture.
TEST_F(WhiteboardShare, ABoardThatCouldNotBeSavedIsSharedAsShown) {
    openAndDraw();
    // Nothing can be written in the file's place now.
    ASSERT_TRUE(QFile::remove(path));
    // A directory at the file's path makes every attempt to write the file fail.
    ASSERT_TRUE(QDir().mkpath(path));
    // This second stroke, at y 80, exists only in the pane, so finding it in the copy shows that
    // the picture wasn't read from disk.
    drag(pane->line(), {{20, 80}, {120, 80}});

    // The answer is scripted before the click that leads to the question.
    dialogs.press("Yes"); // close and discard
    QTest::mouseClick(pane->shareButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.isNull(); }));
    chooseFromMenu("shareCopy");
    const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.pixel(70, 30), qRgb(0, 0, 0));
    EXPECT_EQ(copied.pixel(70, 80), qRgb(0, 0, 0)) << "the stroke that was not saved";
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].question, "The whiteboard could not be saved.");
}

TEST_F(WhiteboardShare, SaveAsOffersWhiteboardPngAndWritesThePicture) {
    const QString target = QDir::homePath() + QStringLiteral("/shared.png");
    QString offered;
    whenFileDialogShows([&](QFileDialog* dialog) {
        // Read before enterFileName replaces the suggestion. value(0) gives an empty string if
        // nothing is selected.
        offered = dialog->selectedFiles().value(0);
        enterFileName(dialog, target);
    });
    drawAndShare();
    chooseFromMenu("shareSaveAs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); }));
    EXPECT_EQ(QFileInfo(offered).fileName(), "Whiteboard.png");
    EXPECT_EQ(readBytes(target), readBytes(path));
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(WhiteboardShare, EmailAttachesTheFileThroughTheMailProgram) {
    fakeMailProgram(0);
    drawAndShare();
    chooseFromMenu("shareEmail");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(argsFile()); }));
    // The shell creates the file before the loop fills it, so its existence alone doesn't mean the
    // arguments are complete. The pause also leaves time for an unwanted error dialog to show up.
    QTest::qWait(100);
    // The NUL after the last argument leaves an empty sixth part, so only the first five are
    // compared.
    const QList<QByteArray> args = readBytes(argsFile()).split('\0');
    EXPECT_EQ(args.mid(0, 5), QList<QByteArray>({"--utf8", "--body",
                                                 (QStringLiteral("Whiteboard\n") + footer).toUtf8(),
                                                 "--attach", path.toUtf8()}));
    EXPECT_TRUE(dialogs.requests.isEmpty());
}

TEST_F(WhiteboardShare, AMailProgramThatFailsTellsTheUser) {
    // The first round runs a script that exits with 3, the second names a program that doesn't
    // exist. Both must end in the same message.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "no program" : "non-zero exit");
        // Without this the second round's wait would be satisfied by the first round's dialog.
        dialogs.requests.clear();
        fakeMailProgram(3);
        if (missing) {
            shareMenuPresenter().setMailProgram(QDir::homePath() + QStringLiteral("/no-such"));
        }
        dialogs.press("OK");
        drawAndShare();
        chooseFromMenu("shareEmail");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.requests.isEmpty(); }));
        EXPECT_EQ(dialogs.requests[0].text, "No e-mail program could be opened.");
    }
}

} // namespace
