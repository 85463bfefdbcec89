// The share menu: shown at the share button after its action returned, and what each of its
// three commands does with the text.

#include "FileDialogDriver.h"
#include "MenuDriver.h"

#include "common/GuiServices.h"
#include "common/ShareMenuPresenter.h"
#include "model/TaskManager.h"
#include "services/DialogPresenter.h"
#include "services/Services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quenzo;
using quenzo::test::enterFileName;
using quenzo::test::whenFileDialogShows;

namespace {

// Mixes line breaks, characters with a meaning of their own in a URL (& = ? # + %), a two-byte
// letter and an emoji outside the basic plane, so that lost or doubled escaping shows up.
const QString sample = QStringLiteral("Title\n\nSchedule: A & B = C?\n#1 + 100% \u00fc \U0001F600");

// Records the alerts instead of showing them.
struct RecordingDialogs : DialogPresenter {
    int present(const DialogRequest& request) override {
        shown.append(request);
        // Returns at once without a modal loop, so a test can go on and examine the request
        // afterwards.
        return 0;
    }
    QList<DialogRequest> shown;
};

class ShareMenu : public testing::Test {
protected:
    void SetUp() override {
        installGuiServices();
        // Comes after installGuiServices so that the recording presenter is the one left in place.
        Services::setDialogs(&dialogs);
        // Records the URL and starts no mail program. openerWorks is read when the opener is
        // called, so a test can still change it after SetUp.
        shareMenuPresenter().setUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return openerWorks;
        });
        window = std::make_unique<QWidget>();
        // With the window at x 300 and the button at 200 inside it, the button starts near x 500,
        // which leaves room for the menu on its left.
        window->setGeometry(300, 100, 400, 200);
        button = new QPushButton(QStringLiteral("Share"), window.get());
        button->setObjectName(QStringLiteral("shareButton"));
        button->setGeometry(200, 50, 80, 30);
        window->show();
        // The clipboard outlives a single test; the Escape test relies on finding it empty.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // Deletes the button too, as it is a child of the window, so `button` must not be used
        // after this.
        window.reset();
        // The opener captures this fixture and the presenter for dialogs is one of its members, so
        // both are taken out before the fixture is destroyed.
        shareMenuPresenter().setUrlOpener({});
        Services::setDialogs(nullptr);
        Services::setShare(nullptr);
    }

    QMenu* openMenu() { return test::waitForMenu(); }
    void choose(const char* actionName) { test::chooseFromMenu(actionName); }

    RecordingDialogs dialogs;
    QList<QUrl> opened;
    bool openerWorks = true;
    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
};

TEST_F(ShareMenu, OpensAfterTheActionAtTheButtonsLeftEdge) {
    tskMgr().addTask({}, {}, "Plan the fair", "Stands", {}, {}, 0, 0, "", "", false, 8, 5, 17, 0,
                     "Acme", "Kim");
    tskMgr().selected = 0;

    tskMgr().shareSelected(button);
    // No event loop has run since the call, so a menu that is already up would have been opened
    // inside the action itself.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "shown only after the action";

    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) {
        items << a->text();
    }
    EXPECT_EQ(items, QStringList({"Copy", "Save As...", "E-mail"}));
    const QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));
    // The menu's right edge may reach the button's left edge but not cover it, and the tops line
    // up.
    EXPECT_LE(menu->geometry().right(), buttonTopLeft.x());
    EXPECT_EQ(menu->geometry().top(), buttonTopLeft.y());

    choose("shareCopy");
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("\n\nSchedule: Plan the fair\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Start Time: 08:05\n"));
}

TEST_F(ShareMenu, CopyPutsExactlyTheTextOnTheClipboardAsPlainText) {
    shareMenuPresenter().share(sample, button);
    choose("shareCopy");

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Plain text must be the only format offered, so that a target cannot pick a rich text version
    // instead.
    EXPECT_EQ(data->formats(), QStringList({"text/plain"}));
    EXPECT_EQ(data->text(), sample);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShareMenu, EmailOpensAPercentEncodedMailtoUrlWithTheTextAsBody) {
    shareMenuPresenter().share(sample, button);
    choose("shareEmail");

    ASSERT_EQ(opened.size(), 1);
    // Line breaks become %0D%0A and spaces %20. The plus sign must be written as %2B and the hash
    // as %231 before the digit 1, since a bare # would end the query and cut off the body. The ü
    // appears as its two UTF-8 bytes, C3 BC.
    EXPECT_EQ(opened[0].toEncoded(),
              "mailto:?body=Title%0D%0A%0D%0ASchedule%3A%20A%20%26%20B%20%3D%20C%3F%0D%0A%231%20"
              "%2B%20100%25%20%C3%BC%20%F0%9F%98%80");
    QString crlf = sample;
    crlf.replace("\n", "\r\n");
    // Decoding must give back the text with only its line ends changed.
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("body", QUrl::FullyDecoded), crlf);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ShareMenu, EmailWithoutAMailProgramTellsTheUser) {
    openerWorks = false;
    shareMenuPresenter().share(sample, button);
    choose("shareEmail");

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "No e-mail program could be opened.");
}

TEST_F(ShareMenu, SaveAsWritesTheTextToTheChosenFile) {
    const QString path = QDir::homePath() + "/Documents/shared.txt";
    QString suggested;
    // Registered before the command is chosen, so that it is waiting when the file dialog comes
    // up.
    whenFileDialogShows([&](QFileDialog* dialog) {
        suggested = dialog->directory().absolutePath();
        enterFileName(dialog, path);
    });
    shareMenuPresenter().share(sample, button);
    choose("shareSaveAs");
    // The file is written only after the dialog has been accepted, so the test keeps events
    // running until it exists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), sample);
    EXPECT_EQ(suggested, QDir::homePath() + "/Documents");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ShareMenu, SaveAsThatCannotWriteTellsTheUserAndCancelWritesNothing) {
    const QString blocked = QDir::homePath() + "/not-a-folder";
    {
        // Creates an ordinary file where the path needs a folder, so opening shared.txt beneath it
        // must fail. The block closes the file before it is used.
        QFile plain(blocked);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString path; // empty: the user cancels
        int alerts;
    };
    for (const Case& c : {Case{blocked + "/shared.txt", 1}, Case{QString(), 0}}) {
        dialogs.shown.clear();
        bool answered = false;
        whenFileDialogShows([&](QFileDialog* dialog) {
            if (c.path.isEmpty()) {
                dialog->reject();
            } else {
                enterFileName(dialog, c.path);
            }
            answered = true;
        });
        shareMenuPresenter().share(sample, button);
        choose("shareSaveAs");
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));
        // The callback has run, but the code after the dialog may not have. This gives an alert
        // time to arrive, including an unwanted one after a cancel.
        QTest::qWait(20);

        ASSERT_EQ(dialogs.shown.size(), c.alerts);
        if (c.alerts) {
            // The alert must name the file that could not be written.
            EXPECT_TRUE(dialogs.shown[0].text.contains(c.path))
                << dialogs.shown[0].text.toStdString();
        }
    }
}

TEST_F(ShareMenu, EscapeClosesTheMenuAndDoesNothing) {
    shareMenuPresenter().share(sample, button);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // A QPointer turns null when the menu is deleted, so the test can wait for that without
    // touching a dead object.
    QPointer<QMenu> watched = menu;

    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));

    EXPECT_TRUE(watched.isNull()) << "the menu is dropped once closed";
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShareMenu, AWindowClosedBeforeTheMenuOpensShowsNoMenu) {
    shareMenuPresenter().share(sample, button);
    // Destroys the window and its button while the menu is still pending. The wait that follows
    // runs the events in which it would have opened.
    window.reset();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
