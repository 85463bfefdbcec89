// The web pane on the real web engine, loading a page from a local file offscreen.
#include "panes/ViewControllerEnhancement.h"
#include "web/WebEngineBrowserView.h"
#include "web/WebWindows.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace quenzo;

TEST(WebEngineSmoke, ThePaneBuildsAWebEngineViewAndLoadsALocalPage) {
    WebWindows::prepareEngine();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile page(dir.filePath("start.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html><head><title>Quenzo start</title></head>"
               "<body><p>offline page</p></body></html>");
    page.close();

    auto* view = new WebEngineBrowserView;
    QSignalSpy finished(view, &BrowserView::loadFinished);
    ViewControllerEnhancement pane(view, nullptr, QUrl::fromLocalFile(page.fileName()));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    ASSERT_TRUE(finished.wait(30000)) << "the page did not load within 30 s";
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(pane.loadTimer()->isActive());
    QTRY_COMPARE(view->webView()->title(), QStringLiteral("Quenzo start"));
    EXPECT_EQ(view->webView()->url(), QUrl::fromLocalFile(page.fileName()));
}
