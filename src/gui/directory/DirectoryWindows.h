#pragma once

namespace quenzo {

class ViewController;

// How the main window reaches the clients and team members panes.
namespace DirectoryWindows {

// Adds the "Clients" and "Team Members" entries to the main window; each opens its pane or
// raises the one already open.
void install(ViewController& mainWindow);

} // namespace DirectoryWindows

} // namespace quenzo
