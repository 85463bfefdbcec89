// The entries that open other windows, and closing the main window.
#include "MainWindowTest.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QToolBar>

using namespace quenzo;
using namespace quenzo::test;

namespace {

using WindowsTest = MainWindowTest;

// A pane that records its closing and may refuse it, as a pane that cannot save would.
class Pane : public QWidget {
public:
    // The log is borrowed, so the list has to outlive the last close event the pane receives.
    Pane(QStringList* log, bool refuse)
        : log_(log)
        , refuse_(refuse) {
        setObjectName("pane");
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        *log_ << (refuse_ ? "refused" : "closed");
        // A close event arrives accepted, so only a refusal needs a call. Ignoring it makes
        // QWidget::close() return false and leaves the widget visible.
        if (refuse_) {
            event->ignore();
        }
    }

private:
    QStringList* log_;
    bool refuse_;
};

TEST_F(WindowsTest, AnEntryOpensItsWindowOnceAndRaisesItAfterwards) {
    start();
    int made = 0;
    QStringList log;
    QAction* entry = window->addWindowEntry("Clients", [&]() -> QWidget* {
        ++made;
        auto* pane = new Pane(&log, false);
        // Closing has to destroy the pane, not just hide it, for the entry to need a second one
        // further down.
        pane->setAttribute(Qt::WA_DeleteOnClose);
        return pane;
    });
    auto* windowsMenu = window->findChild<QMenu*>("menuWindows");
    ASSERT_NE(windowsMenu, nullptr);
    EXPECT_TRUE(windowsMenu->actions().contains(entry));
    QWidget* tool = window->findChild<QToolBar*>("mainToolBar")->widgetForAction(entry);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->accessibleName(), "Clients");

    QTest::mouseClick(tool, Qt::LeftButton);
    QTest::mouseClick(tool, Qt::LeftButton);
    EXPECT_EQ(made, 1);
    QList<Pane*> open;
    // Pane has no Q_OBJECT macro, so it is found with dynamic_cast among all top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = dynamic_cast<Pane*>(w); p && p->isVisible()) {
            open << p;
        }
    }
    ASSERT_EQ(open.size(), 1);

    // Closed and gone: the entry makes a new one.
    open.first()->close();
    // WA_DeleteOnClose deletes through a deferred delete event. No event loop is running here to
    // deliver it, so it is sent by hand; until then the closed pane would still exist when the
    // entry is triggered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    entry->trigger();
    EXPECT_EQ(made, 2);
}

TEST_F(WindowsTest, ClosingTheMainWindowClosesTheOtherWindowsFirst) {
    start();
    QStringList log;
    Pane pane(&log, false);
    pane.show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(log, QStringList({"closed"}));
    EXPECT_FALSE(pane.isVisible());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowsTest, AWindowThatRefusesToCloseCancelsTheQuit) {
    start();
    QStringList log;
    Pane stubborn(&log, true);
    stubborn.show();
    // Through the menu's quit command, as from the keyboard.
    window->findChild<QAction*>("actionQuit")->trigger();
    // A single "refused" means the pane was asked once and not asked again after its refusal.
    EXPECT_EQ(log, QStringList({"refused"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(stubborn.isVisible());
}

} // namespace
