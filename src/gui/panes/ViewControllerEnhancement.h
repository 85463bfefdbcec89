#pragma once

#include <QUrl>
#include <QWidget>

class QTimer;

namespace quenzo {

class BrowserView;

// The web pane: one web view that loads the start address once, when the pane is made. A load
// not finished within the time-out is stopped; a failed load is left to the view to show, and
// nothing is reported.
class ViewControllerEnhancement : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadTimeoutMs = 60000;
    // The home page of the web portal the pane opens on, fixed when the program is built.
    static QUrl startAddress();

    // Takes `view` as its own.
    explicit ViewControllerEnhancement(BrowserView* view, QWidget* parent = nullptr,
                                       const QUrl& address = startAddress());

    BrowserView* browserView = nullptr;

    // Runs while the first load is under way.
    QTimer* loadTimer() const { return m_loadTimer; }

private:
    void viewDidLoad(const QUrl& address);

    QTimer* m_loadTimer = nullptr;
};

} // namespace quenzo
