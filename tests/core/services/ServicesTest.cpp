/*
 * Covers what the services do by default or on first use: how alerts are answered when no
 * presenter is set, how diagnostic lines are switched off and on, and how the folders are created
 * on request.
 */
#include "services/Services.h"
#include "services/Diagnostics.h"
#include "services/DialogPresenter.h"
#include "services/DocumentsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quenzo;

// The answer is the zero-based index of the last button: 1 for two buttons, 0 for one.
TEST(Services, WithoutAWindowSystemEveryAlertEndsWithItsLastButton) {
    EXPECT_EQ(Services::dialogs().present({"q", "t", {"OK", "Cancel"}}), 1);
    EXPECT_EQ(Services::dialogs().present({"", "t", {"OK"}}), 0);
}

TEST(Services, NullPutsTheStandInBack) {
    struct Always : DialogPresenter {
        int present(const DialogRequest&) override { return 0; }
    } always;
    Services::setDialogs(&always);
    EXPECT_EQ(Services::dialogs().present({"q", "t", {"OK", "Cancel"}}), 0);
    // The services keep the address of a local object, so it has to be taken out before the test
    // returns.
    Services::setDialogs(nullptr);
    EXPECT_EQ(Services::dialogs().present({"q", "t", {"OK", "Cancel"}}), 1);
}

TEST(Diagnostics, LinesCanBeSilenced) {
    testing::internal::CaptureStdout();
    diag("Label: 1");
    setDiagnosticsEnabled(false);
    diag("Label: 2");
    setDiagnosticsEnabled(true);
    diag("Label: ü");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Label: 1\nLabel: \xC3\xBC\n");
}

TEST(DocumentsFolder, IsMadeWhenMissing) {
    const QString expected = QDir::homePath() + "/Documents";
    // A folder left by an earlier run would let the check pass without anything being made.
    QDir(expected).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(expected));

    EXPECT_EQ(documentsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    const QString data = applicationDataFolder();
    EXPECT_TRUE(data.endsWith("/Quenzo")) << data.toStdString();
    EXPECT_TRUE(QFileInfo(data).isDir());
}
