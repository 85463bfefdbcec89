/*
 * Checks the model that offers one entity's stored names to combo boxes. The first test fills the
 * store through its own container, then builds the models and compares the file before and after
 * text is typed into a combo box. The second puts a folder where the store file belongs, so
 * loading fails, and looks at what the model reports.
 */
#include "../../platform/directory/StoreFile.h"
#include "ScriptedDialogPresenter.h"

#include "directory/DirectoryListModel.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "services/DocumentsFolder.h"
#include "services/Services.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;
using quenzo::test::ScriptedDialogPresenter;
using quenzo::test::StoreFile;

namespace {

QString storePath() {
    return applicationDataFolder() + QStringLiteral("/Model");
}

QStringList shown(const QAbstractItemModel& model) {
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r) {
        names << model.index(r, 0).data().toString();
    }
    return names;
}

} // namespace

TEST(DirectoryListModel, ListsOneEntitysNamesAndNeverStoresTextTypedIntoTheList) {
    {
        // The container lives only in this block, so it is gone before the watcher and the models
        // open the store.
        SqliteObjectContainer container;
        container.loadPersistentStores();
        ObjectContext& ctx = container.viewContext();
        ctx.setName(DirectoryEntity::Clients, ctx.insert(DirectoryEntity::Clients), "Ann");
        // This client has a phone number but no name. It still takes a row, shown as an empty
        // string between Ann and Bob.
        ctx.setPhoneNo(DirectoryEntity::Clients, ctx.insert(DirectoryEntity::Clients), "555");
        ctx.setName(DirectoryEntity::Clients, ctx.insert(DirectoryEntity::Clients), "Bob");
        ctx.setName(DirectoryEntity::TeamMembers, ctx.insert(DirectoryEntity::TeamMembers), "Tom");
        ASSERT_FALSE(ctx.save());
    }
    StoreFile watcher(storePath());
    // Read before the models exist, so a later difference would mean that they or the combo box
    // wrote to the store.
    const QString version = watcher.dataVersion();

    DirectoryListModel clients(DirectoryEntity::Clients);
    DirectoryListModel team(DirectoryEntity::TeamMembers);
    EXPECT_EQ(shown(clients), QStringList({"Ann", "", "Bob"}));
    EXPECT_EQ(shown(team), QStringList{"Tom"});
    EXPECT_FALSE(clients.loadError());

    QComboBox box;
    box.setEditable(true);
    box.setModel(&clients);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), "Typed Client");
    // An editable QComboBox by default inserts the typed text into its model on Return, which this
    // model has to refuse.
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);

    EXPECT_EQ(shown(clients), QStringList({"Ann", "", "Bob"}));
    EXPECT_FALSE(clients.setData(clients.index(0), "Changed"));
    EXPECT_FALSE(clients.flags(clients.index(0)) & Qt::ItemIsEditable);
    EXPECT_EQ(watcher.dataVersion(), version);
    EXPECT_EQ(watcher.rows("Clients").size(), 3);
}

TEST(DirectoryListModel, StoreThatCannotOpenGivesAnEmptyListAndOnlyDiagnosticLines) {
    ScriptedDialogPresenter dialogs;
    ASSERT_TRUE(QDir().mkpath(storePath()));

    // Capturing starts before the constructor runs, because the model already loads the store
    // there.
    testing::internal::CaptureStdout();
    DirectoryListModel clients(DirectoryEntity::Clients);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(clients.rowCount(), 0);
    ASSERT_TRUE(clients.loadError());
    EXPECT_NE(
        out.find("Unable to Add Persistent Store\n" + clients.loadError()->text().toStdString()),
        std::string::npos)
        << out;
    EXPECT_TRUE(dialogs.requests.empty());
}
