#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace quenzo::test {

// The popup menu once it is on screen, or null when none shows.
inline QMenu* waitForMenu() {
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return shown ? menu : nullptr;
}

// Chooses the item of that object name in the popup menu, as a user does: the item under the
// pointer, then a click.
inline void chooseFromMenu(const char* actionName) {
    QMenu* menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    auto* action = menu->findChild<QAction*>(QLatin1String(actionName));
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTest::qWait(20);
}

} // namespace quenzo::test
