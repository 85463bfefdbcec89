#pragma once

namespace quenzo {

// Installs the window system's dialog, share and sound presenters into the service registry.
void installGuiServices();

} // namespace quenzo
