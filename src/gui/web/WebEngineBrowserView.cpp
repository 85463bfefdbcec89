/*
 * Puts a QWebEngineView behind the BrowserView interface: calls to load and stop are passed down
 * to it, and its loadFinished signal is passed up as the base class's own.
 */
#include "web/WebEngineBrowserView.h"

#include <QVBoxLayout>
#include <QWebEngineView>

namespace quenzo {

WebEngineBrowserView::WebEngineBrowserView(QWidget* parent)
    : BrowserView(parent)
    , m_view(new QWebEngineView(this)) {
    m_view->setObjectName(QStringLiteral("webView"));
    m_view->setAccessibleName(tr("Web Page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to this wrapper goes on to the page.
    setFocusProxy(m_view);
    connect(m_view, &QWebEngineView::loadFinished, this, &BrowserView::loadFinished);
}

void WebEngineBrowserView::load(const QUrl& url) {
    m_view->load(url);
}

void WebEngineBrowserView::stop() {
    m_view->stop();
}

} // namespace quenzo
