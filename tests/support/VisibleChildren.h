#pragma once

#include <QList>
#include <QWidget>

namespace quenzo::test {

// The children of `owner` of that type that are on screen, e.g. the open panes of a window.
template <typename Child> QList<Child*> visibleChildren(const QWidget& owner) {
    QList<Child*> shown;
    for (Child* child : owner.findChildren<Child*>()) {
        if (child->isVisible()) {
            shown.append(child);
        }
    }
    return shown;
}

} // namespace quenzo::test
