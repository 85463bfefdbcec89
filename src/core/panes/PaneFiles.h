#pragma once

#include <QString>

namespace quenzo {

// Where the side panes keep their files: the user's documents folder, beside the task file,
// whatever folder the process was started from. Empty when the documents folder cannot be made.
QString notesFilePath();
QString whiteboardFilePath();

} // namespace quenzo
