/*
 * Fills a window with one browser view and starts a single load, watched by a single-shot timer
 * that stops the view when time runs out.
 */
#include "panes/ViewControllerEnhancement.h"

#include "panes/BrowserView.h"

#include <QTimer>
#include <QVBoxLayout>

namespace quenzo {

QUrl ViewControllerEnhancement::startAddress() {
    return QUrl(QStringLiteral(QUENZO_WEB_START_URL));
}

ViewControllerEnhancement::ViewControllerEnhancement(BrowserView* view, QWidget* parent,
                                                     const QUrl& address)
    : QWidget(parent, Qt::Window)
    , browserView(view) {
    setObjectName(QStringLiteral("ViewControllerEnhancement"));
    setWindowTitle(tr("Web"));
    setAccessibleName(tr("Web"));
    resize(1024, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browserView->setObjectName(QStringLiteral("browserView"));
    browserView->setAccessibleName(tr("Web Page"));
    // The layout already belongs to the pane, so adding the view makes it the pane's child,
    // deleted along with it.
    layout->addWidget(browserView);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setObjectName(QStringLiteral("loadTimer"));
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(loadTimeoutMs);
    connect(m_loadTimer, &QTimer::timeout, browserView, &BrowserView::stop);
    connect(browserView, &BrowserView::loadFinished, m_loadTimer, &QTimer::stop);
    viewDidLoad(address);
}

void ViewControllerEnhancement::viewDidLoad(const QUrl& address) {
    // Started before the load, so that a loadFinished sent during the call still stops it; in the
    // other order the timer would run on after the end.
    m_loadTimer->start();
    browserView->load(address);
}

} // namespace quenzo
