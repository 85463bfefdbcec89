/*
 * Supplies the title and footer shared with the whiteboard picture, each ending in a line feed.
 */
#include "panes/WhiteboardShare.h"

#include "model/StorePage.h"

namespace quenzo {

QString whiteboardShareTitle() {
    return QStringLiteral("Whiteboard") + QStringLiteral("\n");
}

QString whiteboardShareFooter() {
    return sentWithQuenzoText() + QStringLiteral("\n");
}

} // namespace quenzo
