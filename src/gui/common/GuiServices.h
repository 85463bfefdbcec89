#pragma once

namespace quenzo {

class ShareMenuPresenter;

// Installs the window system's dialog, share and sound presenters into the service registry.
// Call once the QApplication exists.
void installGuiServices();

// The installed share presenter (tests give it their own URL opener).
ShareMenuPresenter& shareMenuPresenter();

} // namespace quenzo
