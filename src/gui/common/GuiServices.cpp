#include "common/GuiServices.h"

namespace quenzo {

void installGuiServices() {}

} // namespace quenzo
