/*
 * Runs the widget tests without a display, in a private home of their own.
 */
#include "TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const bool listing = quenzo::test::listingOnly(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (listing) {
        return RUN_ALL_TESTS();
    }
    quenzo::test::isolateHome();
    // Read when QApplication is constructed, so it must be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenzo"));
    QApplication::setApplicationName(QStringLiteral("Quenzo"));
    return RUN_ALL_TESTS();
}
