/*
 * Runs tests that need an event loop but no windows; the private home is set up before the
 * application object exists.
 */
#include "TestHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const bool listing = quenzo::test::listingOnly(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (listing) {
        return RUN_ALL_TESTS();
    }
    quenzo::test::isolateHome();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quenzo"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenzo"));
    return RUN_ALL_TESTS();
}
