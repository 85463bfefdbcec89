// The colour well keeps the task model's four doubles exactly and takes what the user picks.

#include "common/ColorWell.h"

#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using namespace quenzo;

namespace {

// The colour in the middle of the well's swatch, as painted.
QColor swatchColor(const ColorWell& well) {
    // The icon is rendered at the size the button uses. The centre is computed from the image's
    // own width and height, which are in device pixels, so it also holds on a scaled display.
    const QImage image = well.icon().pixmap(well.iconSize()).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(ColorWell, HoldsWhatItIsGivenExactlyAndSilently) {
    // Values that a conversion to 16-bit components would change: 1e-17 would become 0, and
    // 0.9999999999999999 would become 1.
    const TaskColor colors[] = {
        TaskColor::rgba(0.19999999999999996, 0.5, 0.9, 0.4),
        TaskColor::rgba(1.0 / 3.0, 2.0 / 3.0, 0.1 + 0.2, 1.0),
        TaskColor::rgba(1e-17, 0.9999999999999999, 0.0, 0.0),
        TaskColor::white(),
        TaskColor{},
    };
    ColorWell well;
    // Connected before the first setColor, so that a signal from any of the calls would be
    // counted.
    QSignalSpy picked(&well, &ColorWell::colorPicked);
    for (const TaskColor& c : colors) {
        well.setColor(c);
        const TaskColor back = well.color();
        EXPECT_EQ(back.empty, c.empty);
        // Bit for bit: no trip through QColor's 16-bit components.
        EXPECT_EQ(std::memcmp(&back.red, &c.red, sizeof(double)), 0);
        // Covers the components that the byte comparison of red leaves out.
        EXPECT_EQ(back, c);
    }
    EXPECT_EQ(picked.count(), 0);
}

TEST(ColorWell, SwatchShowsTheColour) {
    ColorWell well;
    well.setColor(TaskColor::rgba(0.2, 0.5, 0.9, 1.0));
    const QColor shown = swatchColor(well);
    // The tolerance allows for 8-bit pixels, whose steps are 1/255 or about 0.004: 0.5 is painted
    // as 127 or 128, which reads back as roughly 0.498 or 0.502.
    EXPECT_NEAR(shown.redF(), 0.2, 0.01);
    EXPECT_NEAR(shown.greenF(), 0.5, 0.01);
    EXPECT_NEAR(shown.blueF(), 0.9, 0.01);
    EXPECT_FALSE(well.accessibleName().isEmpty());
}

TEST(ColorWell, TheUsersChoiceIsTakenAndAnnounced) {
    ColorWell well;
    well.show();
    const TaskColor start = TaskColor::rgba(0.19999999999999996, 0.5, 0.9, 0.4);
    const TaskColor chosen = TaskColor::rgba(0.7000000000000001, 0.1, 0.3, 1.0);
    well.setColor(start);
    QList<TaskColor> offered;
    // Takes the place of the colour dialog: it receives the well's current colour and returns the
    // pick, so the click finishes without a modal window. The lambda refers to locals of this test
    // and must not be called after they are gone.
    well.setDialogProvider([&](const TaskColor& current) -> std::optional<TaskColor> {
        offered.append(current);
        return chosen;
    });
    QList<TaskColor> announced;
    QObject::connect(&well, &ColorWell::colorPicked,
                     [&](const TaskColor& c) { announced.append(c); });

    QTest::mouseClick(&well, Qt::LeftButton);

    ASSERT_EQ(offered.size(), 1);
    // Exact equality shows that the provider gets the stored doubles and not the rounded colour of
    // the swatch.
    EXPECT_EQ(offered[0], start);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0], chosen);
    EXPECT_EQ(well.color(), chosen);

    // From the keyboard as well.
    well.setFocus();
    // Space presses a focused button. The second offer must be the colour chosen before, which
    // shows that the pick has become the well's current colour.
    QTest::keyClick(&well, Qt::Key_Space);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1], chosen);
}

TEST(ColorWell, CancellingKeepsTheColourAndSaysNothing) {
    ColorWell well;
    well.show();
    const TaskColor start = TaskColor::rgba(0.19999999999999996, 0.5, 0.9, 0.4);
    well.setColor(start);
    // An empty optional stands for a cancelled dialog.
    well.setDialogProvider([](const TaskColor&) { return std::optional<TaskColor>(); });
    QSignalSpy picked(&well, &ColorWell::colorPicked);

    QTest::mouseClick(&well, Qt::LeftButton);

    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(well.color(), start);
}

// No provider is set here, so the click opens a real QColorDialog, which the timer finds and
// answers.
TEST(ColorWell, OpensTheColourDialogWithItsColour) {
    ColorWell well;
    well.show();
    well.setColor(TaskColor::rgba(0.2, 0.4, 0.6, 0.8));
    QColor offered;
    auto* poll = new QTimer;
    // The pointer is captured by value and the rest by reference; those locals are still alive
    // because the test is inside mouseClick while the dialog is open.
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        // Read before the new colour is set, or the check would see the red chosen below instead
        // of what the well passed in.
        offered = dialog->currentColor();
        dialog->setCurrentColor(QColor(255, 0, 0, 128));
        dialog->accept();
    });
    // Started before the click, because mouseClick does not return until the dialog has closed.
    poll->start(10);
    QList<TaskColor> announced;
    QObject::connect(&well, &ColorWell::colorPicked,
                     [&](const TaskColor& c) { announced.append(c); });

    QTest::mouseClick(&well, Qt::LeftButton);

    EXPECT_NEAR(offered.redF(), 0.2, 0.01);
    EXPECT_NEAR(offered.alphaF(), 0.8, 0.01);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_FALSE(announced[0].empty);
    EXPECT_NEAR(announced[0].red, 1.0, 1e-6);
    EXPECT_NEAR(announced[0].green, 0.0, 1e-6);
    // QColor's alpha of 128 out of 255 arrives as about 0.502 in the model's range from 0 to 1.
    EXPECT_NEAR(announced[0].alpha, 128.0 / 255.0, 1e-3);
}

} // namespace
