// The web pane with a recording view in place of the web engine.
#include "ScriptedDialogPresenter.h"

#include "panes/BrowserView.h"
#include "panes/ViewControllerEnhancement.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

// Only records what the pane asks for. It emits nothing by itself, so each test decides when and
// how a load finishes.
class RecordingView : public BrowserView {
public:
    void load(const QUrl& url) override { loads << url; }
    void stop() override { ++stops; }

    QList<QUrl> loads;
    int stops = 0;
};

class WebPane : public ::testing::Test {
protected:
    void SetUp() override {
        view = new RecordingView;
        pane = std::make_unique<ViewControllerEnhancement>(view);
    }

    // Any dialog fails the test.
    test::ScriptedDialogPresenter dialogs;
    // A QPointer turns null if the view is destroyed, where a plain pointer would dangle after
    // being handed to the pane.
    QPointer<RecordingView> view;
    std::unique_ptr<ViewControllerEnhancement> pane;
};

} // namespace

TEST_F(WebPane, LoadsTheStartAddressOnceWithATimeOutAndNotAgainWhenShownAgain) {
    EXPECT_EQ(pane->browserView, view.data());
    // The pane has not been shown yet, so the one request comes from its constructor, and the
    // time-out is already running as well.
    ASSERT_EQ(view->loads.size(), 1);
    EXPECT_EQ(view->loads[0], ViewControllerEnhancement::startAddress());
    EXPECT_EQ(view->loads[0].scheme(), "https");
    EXPECT_TRUE(pane->loadTimer()->isActive());
    EXPECT_TRUE(pane->loadTimer()->isSingleShot());
    EXPECT_EQ(pane->loadTimer()->interval(), 60000);

    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    pane->hide();
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));

    EXPECT_EQ(view->loads.size(), 1);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(pane->accessibleName().isEmpty());
    EXPECT_FALSE(view->accessibleName().isEmpty());
}

TEST_F(WebPane, ALoadStillUnderWayAtTheTimeOutIsStoppedAndNothingIsReported) {
    pane->show();
    // Fires the 60 second time-out at once by emitting the timer's signal.
    QMetaObject::invokeMethod(pane->loadTimer(), "timeout");
    EXPECT_EQ(view->stops, 1);

    // Plays the failure an engine would report for the stopped load, because the recording view's
    // stop() only counts.
    emit view->loadFinished(false);
    // Runs the event loop briefly, so that a dialog, a closing or a retry queued by the failure
    // would show up in the checks below.
    QTest::qWait(10);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(view->loads.size(), 1) << "no second request after a failure";
}

TEST_F(WebPane, AFinishedLoadEndsTheTimeOut) {
    // The time-out must end with the load; left active, it would later call stop() on a page that
    // had already arrived.
    emit view->loadFinished(true);
    EXPECT_FALSE(pane->loadTimer()->isActive());
    EXPECT_EQ(view->stops, 0);
}
