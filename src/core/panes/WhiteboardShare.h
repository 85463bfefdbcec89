#pragma once

#include <QString>

namespace quenzo {

// The two texts shared with the whiteboard picture, before and after it.
QString whiteboardShareTitle();
QString whiteboardShareFooter();

} // namespace quenzo
