#pragma once

#include <QString>

namespace quenzo::Notification {

// Posted on the default notification centre, with nothing attached, once the notes file or the
// whiteboard picture has been deleted: an open pane then drops what it holds and writes nothing
// until the user types or draws again.
inline const QString destroyedNotes = QStringLiteral("destroyedNotes");
inline const QString destroyedWhiteboard = QStringLiteral("destroyedWhiteboard");

} // namespace quenzo::Notification
