#pragma once

#include <QUrl>
#include <QWidget>

namespace quenzo {

// The web view of the web pane: it loads a page in the background, shows it and tells when the
// load has ended, well or not. Links, scrolling and error pages are its own business.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void load(const QUrl& url) = 0;
    // Ends a load still under way; nothing when none is.
    virtual void stop() = 0;

signals:
    void loadFinished(bool ok);
};

} // namespace quenzo
