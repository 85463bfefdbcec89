#pragma once

#include <functional>

class QDialog;

namespace quenzo {

class ViewController;

// How the main window reaches the task editor dialogs.
namespace EditorWindows {

// Runs a modal dialog to its end: exec() unless a test drives the dialog itself. An empty
// runner restores exec().
using ModalRunner = std::function<int(QDialog& dialog)>;
void setModalRunner(ModalRunner runner);

// Registers the edit dialog under its identifier, opened modally on the selected task, and
// gives the main window its "Add Task" command, which makes a fresh add dialog each time.
void install(ViewController& mainWindow);

} // namespace EditorWindows

} // namespace quenzo
