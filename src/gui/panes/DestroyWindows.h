#pragma once

namespace quenzo {

class ViewController;

// How the main window reaches the destroy data pane.
namespace DestroyWindows {

// Adds the "Destroy Data" entry to the main window; it opens the pane or raises the one open.
// The pane's OK follows the main window's push and pull, which stay off while a run waits.
void install(ViewController& mainWindow);

} // namespace DestroyWindows

} // namespace quenzo
