#pragma once

#include "panes/BrowserView.h"

class QWebEngineView;

namespace quenzo {

// The web pane's view on Qt WebEngine with the engine's defaults: certificate errors refused,
// downloads not accepted, nothing of the program exposed to pages.
class WebEngineBrowserView : public BrowserView {
    Q_OBJECT
public:
    explicit WebEngineBrowserView(QWidget* parent = nullptr);

    void load(const QUrl& url) override;
    void stop() override;

    QWebEngineView* webView() const { return m_view; }

private:
    QWebEngineView* m_view = nullptr;
};

} // namespace quenzo
