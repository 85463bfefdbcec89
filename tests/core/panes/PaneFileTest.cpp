// The side panes' files: where they live, what a save does without a documents folder, and the
// texts shared with the whiteboard.

#include "ScriptedDialogPresenter.h"

#include "model/StorePage.h"
#include "panes/NotesFile.h"
#include "panes/PaneFiles.h"
#include "panes/WhiteboardShare.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

TEST(PaneFiles, BothLiveInTheDocumentsFolderWhichIsMadeWhenMissing) {
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    // Deletes the Documents folder of the current home path with all its contents, so the tests
    // need a home path of their own.
    ASSERT_TRUE(QDir(documents).removeRecursively());
    const QString startedIn = QDir::currentPath();
    // From the root folder, a path that depended on the working directory would no longer match
    // the ones expected below.
    ASSERT_TRUE(QDir::setCurrent(QDir::rootPath())) << "as a desktop launcher starts it";

    EXPECT_EQ(notesFilePath(), documents + QStringLiteral("/quvixnotes.txt"));
    EXPECT_EQ(whiteboardFilePath(), documents + QStringLiteral("/quvixlistwhiteboard.png"));
    // Removed once more after the paths were asked for, so the save below cannot rely on a folder
    // that already exists.
    ASSERT_TRUE(QDir(documents).removeRecursively());

    NotesFile notes;
    QString error;
    EXPECT_TRUE(notes.save(QStringLiteral("kept"), &error)) << error.toStdString();
    QFile file(documents + QStringLiteral("/quvixnotes.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), QStringList({"quvixnotes.txt"}))
        << "no temporary file left behind";
    // The working directory belongs to the whole process, so later tests would otherwise start in
    // the root folder.
    QDir::setCurrent(startedIn);
}

TEST(PaneFiles, WithoutADocumentsFolderNothingIsReadAndASaveFails) {
    test::ScriptedDialogPresenter dialogs;
    // The function passed in supplies the file path; an empty one stands for a missing documents
    // folder.
    NotesFile notes([] { return QString(); });
    EXPECT_EQ(notes.read(), std::nullopt);
    QString error;
    EXPECT_FALSE(notes.save(QStringLiteral("lost?"), &error));
    EXPECT_EQ(error, "no documents folder was found");
    EXPECT_TRUE(dialogs.requests.isEmpty()) << "the pane decides what the user is told";
}

TEST(PaneFiles, TheWhiteboardIsSharedWithItsTwoTexts) {
    EXPECT_EQ(whiteboardShareTitle(), "Whiteboard\n");
    // Built from storePageAddress, so a new address needs no change here as long as it still
    // starts with https.
    EXPECT_EQ(whiteboardShareFooter(),
              QStringLiteral("Sent with Quenzo. Download from the App Store for Mac:\n\n") +
                  storePageAddress() + QStringLiteral("\n"));
    EXPECT_TRUE(storePageAddress().startsWith(QStringLiteral("https://")));
}

} // namespace
