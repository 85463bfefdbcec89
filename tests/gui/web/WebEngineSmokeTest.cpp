// The web pane on the real web engine, loading a page from a local file offscreen.
#include "mainwindow/ViewController.h"
#include "panes/ViewControllerEnhancement.h"
#include "services/NotificationCenter.h"
#include "web/WebEngineBrowserView.h"
#include "web/WebWindows.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

// A page of its own, so nothing leaves the machine.
class WebEngineSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before a test creates its view. SetUp runs for each test, so the call has to bear
        // being repeated in one process.
        WebWindows::prepareEngine();
        ASSERT_TRUE(dir.isValid());
        // A local of SetUp, so its destructor closes the file and writes it out before a test
        // loads the page.
        QFile page(dir.filePath("start.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<!DOCTYPE html><html><head><title>Quenzo start</title></head>"
                   "<body><p>offline page</p></body></html>");
        address = QUrl::fromLocalFile(page.fileName());
    }

    // Deletes the directory with the fixture, so the page exists for as long as the test runs.
    QTemporaryDir dir;
    QUrl address;
};

} // namespace

TEST_F(WebEngineSmoke, ThePaneBuildsAWebEngineViewAndLoadsALocalPage) {
    auto* view = new WebEngineBrowserView;
    // Connected before the pane exists, so a load that finishes early is still recorded.
    QSignalSpy finished(view, &BrowserView::loadFinished);
    ViewControllerEnhancement pane(view, nullptr, address);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    ASSERT_TRUE(finished.wait(30000)) << "the page did not load within 30 s";
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // A finished load must also stop the pane's load timer.
    EXPECT_FALSE(pane.loadTimer()->isActive());
    // The title can arrive after loadFinished, so it is polled instead of being read once.
    QTRY_COMPARE(view->webView()->title(), QStringLiteral("Quenzo start"));
    EXPECT_EQ(view->webView()->url(), address);
}

TEST_F(WebEngineSmoke, TheWebEntryOpensOnePaneAtATime) {
    NotificationCenter::defaultCenter().removeAllObservers();
    ViewController window;
    WebWindows::install(window, address);
    auto* entry = window.findChild<QAction*>("actionWeb");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), "Web");

    entry->trigger();
    entry->trigger();
    const auto panes = window.findChildren<ViewControllerEnhancement*>();
    ASSERT_EQ(panes.size(), 1);
    // Turns null when the pane is destroyed, which lets the test check the deletion without
    // touching freed memory.
    QPointer<ViewControllerEnhancement> pane = panes[0];
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(qobject_cast<WebEngineBrowserView*>(pane->browserView));

    pane->close();
    // Carries out the pending delete, as no event loop is running here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pane.isNull());
    entry->trigger();
    EXPECT_EQ(window.findChildren<ViewControllerEnhancement*>().size(), 1);
    NotificationCenter::defaultCenter().removeAllObservers();
}
