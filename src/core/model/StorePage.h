#pragma once

#include <QString>

namespace quenzo {

// The product's store page, named at the end of every shared text.
QString storePageAddress();

// "Sent with Quenzo. Download from the App Store for Mac:", a blank line and the address.
QString sentWithQuenzoText();

} // namespace quenzo
