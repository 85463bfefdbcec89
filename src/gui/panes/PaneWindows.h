#pragma once

namespace quenzo {

class ViewController;

// How the main window reaches the notes and whiteboard panes.
namespace PaneWindows {

// Adds the "Notes" and "Whiteboard" entries to the main window; each opens its pane or raises
// the one already open.
void install(ViewController& mainWindow);

} // namespace PaneWindows

} // namespace quenzo
