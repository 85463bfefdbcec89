#pragma once

#include "panes/ViewControllerEnhancement.h"

namespace quenzo {

class ViewController;

// How the main window reaches the web pane, and what the web engine needs before it starts.
namespace WebWindows {

// Call before the first web view is made. The engine keeps Chromium's sandbox, which cannot
// start in a process running as root: there, and only there, it is switched off (said once on
// the diagnostic output), or the whole process would exit.
void prepareEngine();

// Adds the "Web" entry to the main window; it opens the pane on `address` or raises the one open.
void install(ViewController& mainWindow,
             const QUrl& address = ViewControllerEnhancement::startAddress());

} // namespace WebWindows

} // namespace quenzo
