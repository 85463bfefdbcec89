#pragma once

namespace quenzo {

class ViewController;

// How the main window reaches the SMS gateway settings.
namespace SettingsWindow {

// Adds the "Settings" entry to the main window; it opens the settings or raises the one open.
void install(ViewController& mainWindow);

} // namespace SettingsWindow

} // namespace quenzo
