/*
 * Builds the closing text of shared messages around a store address fixed at compile time.
 */
#include "model/StorePage.h"

namespace quenzo {

QString storePageAddress() {
    return QStringLiteral(QUENZO_STORE_PAGE_URL);
}

QString sentWithQuenzoText() {
    return QStringLiteral("Sent with Quenzo. Download from the App Store for Mac:") +
           QStringLiteral("\n\n") + storePageAddress();
}

} // namespace quenzo
