#pragma once

namespace quenzo {

class ViewController;

namespace sms {
class SendRunController;
}

// How the main window reaches the sending pane.
namespace SendingWindows {

// Adds the "Send Messages" entry to the main window; it opens the sending pane, or raises the
// one already open. The pane starts its runs on `runs`, which must outlive the main window.
void install(ViewController& mainWindow, sms::SendRunController& runs);

} // namespace SendingWindows

} // namespace quenzo
