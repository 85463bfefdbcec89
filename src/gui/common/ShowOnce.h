#pragma once

#include <QPointer>
#include <QWidget>

namespace quenzo {

// Shows the one open pane of a kind, or a new one that goes when closed, and brings it to the
// front.
template <class Pane> Pane* showOnce(QPointer<Pane>& open, QWidget* parent) {
    if (!open) {
        open = new Pane(parent);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace quenzo
