/*
 * Tests how the dark or light appearance is decided and how task colours change between the form
 * that is stored and the form held in memory. The fixture registers an in-memory preference store
 * and a fake desktop with the global Services, so a test steers the manager through the
 * AppleInterfaceStyle preference or the fake's flag. The colour tests rest on a round trip: held()
 * inverts the stored components when its flag is true, and stored() with the same flag inverts
 * them back.
 */
#include "services/Appearance.h"
#include "QtPrinters.h"
#include "model/TaskManager.h"
#include "services/MemoryPreferences.h"
#include "services/Services.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quenzo;

namespace {

struct FakeAppearance : Appearance {
    bool systemPrefersDark() const override { return dark; }
    bool dark = false;
};

class AppearanceRules : public testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&prefs);
        Services::setAppearance(&desktop);
    }
    // The registered objects are members of this fixture and die with it, so the global pointers
    // must not outlive the test.
    void TearDown() override {
        Services::setPreferences(nullptr);
        Services::setAppearance(nullptr);
    }
    // Passing nullopt removes the key, which is not the same as storing an empty string: the table
    // below expects an empty value to override a dark desktop.
    void style(const std::optional<QString>& value) {
        if (value) {
            prefs.setValue("AppleInterfaceStyle", *value);
        } else {
            prefs.remove("AppleInterfaceStyle");
        }
    }

    MemoryPreferences prefs;
    FakeAppearance desktop;
    TaskManager mgr;
};

// EXPECT_DOUBLE_EQ allows a few units in the last place, which is needed because 1 - 0.9 is not
// exactly 0.1 in binary.
void expectColor(const TaskColor& c, double r, double g, double b, double a) {
    EXPECT_FALSE(c.empty);
    EXPECT_DOUBLE_EQ(c.red, r);
    EXPECT_DOUBLE_EQ(c.green, g);
    EXPECT_DOUBLE_EQ(c.blue, b);
    EXPECT_DOUBLE_EQ(c.alpha, a);
}

} // namespace

TEST_F(AppearanceRules, PreferenceDecidesAndTheDesktopOnlyWhenItIsAbsent) {
    struct Case {
        std::optional<QString> style;
        bool desktopDark;
        bool dark;
    };
    // Only the exact text Dark gives dark: lower case, an empty value and a trailing space all
    // give light. The desktop flag decides the first two rows alone, where the preference is
    // absent.
    const QList<Case> cases{
        {std::nullopt, false, false},
        {std::nullopt, true, true},
        {"Dark", false, true},
        {"Dark", true, true},
        {"dark", true, false},
        {"Light", true, false},
        {"", true, false},
        {"Dark ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.style ? "\"" + c.style->toStdString() + "\"" : std::string("absent")) +
                     (c.desktopDark ? ", desktop dark" : ", desktop light"));
        style(c.style);
        desktop.dark = c.desktopDark;
        EXPECT_EQ(mgr.inDarkMode(), c.dark);
    }
}

TEST_F(AppearanceRules, InversionFlipsRedGreenBlueAndKeepsAlpha) {
    expectColor(TaskColor::rgba(0.2, 0.5, 0.9, 0.4).inverted(), 0.8, 0.5, 0.1, 0.4);
    expectColor(TaskColor::white().inverted(), 0, 0, 0, 1);
    expectColor(TaskColor::black().inverted(), 1, 1, 1, 1);
    expectColor(TaskColor::rgba(0.2, 0.5, 0.9, 0.4).inverted().inverted(), 0.2, 0.5, 0.9, 0.4);
}

TEST_F(AppearanceRules, EmptyColourStaysEmptyAndIsStoredAsWhite) {
    const TaskColor none;
    EXPECT_TRUE(none.inverted().empty);
    // An empty colour has nothing to invert, so both flags must give opaque white; inverting that
    // white when dark would store black.
    for (const bool inverted : {false, true}) {
        expectColor(none.stored(inverted), 1, 1, 1, 1);
    }
    style("Dark");
    const WellColors wheel = mgr.invertColorWheeel(none);
    EXPECT_TRUE(wheel.well.empty);
}

TEST_F(AppearanceRules, StoredColoursAreLightAndHeldOnesFollowTheAppearance) {
    // Read while dark, held inverted; written back, the stored components return.
    const TaskColor held = TaskColor::held(0.2, 0.5, 0.9, 0.4, true);
    expectColor(held, 0.8, 0.5, 0.1, 0.4);
    expectColor(held.stored(true), 0.2, 0.5, 0.9, 0.4);
    // Read while light, held as stored.
    const TaskColor light = TaskColor::held(0.2, 0.5, 0.9, 0.4, false);
    expectColor(light, 0.2, 0.5, 0.9, 0.4);
    expectColor(light.stored(false), 0.2, 0.5, 0.9, 0.4);
    // Loaded light, reloaded after a switch to dark and written: unchanged; and the other way.
    expectColor(TaskColor::held(light.red, light.green, light.blue, light.alpha, true).stored(true),
                0.2, 0.5, 0.9, 0.4);
    expectColor(TaskColor::held(0.2, 0.5, 0.9, 0.4, false).stored(false), 0.2, 0.5, 0.9, 0.4);
}

TEST_F(AppearanceRules, ChangeColorStartsTheWellAtTheHeldFormOfWhite) {
    style("Dark");
    WellColors colors = mgr.changeColor();
    // White is the stored form, so in the dark the well starts at 1 - 1 = 0, and stored() with the
    // dark flag gives 1 again.
    expectColor(colors.well, 0, 0, 0, 1);
    expectColor(colors.descriptionText, 1, 1, 1, 1);
    expectColor(colors.well.stored(mgr.inDarkMode()), 1, 1, 1, 1);

    style(std::nullopt);
    colors = mgr.changeColor();
    expectColor(colors.well, 1, 1, 1, 1);
    expectColor(colors.descriptionText, 0, 0, 0, 1);
    expectColor(colors.well.stored(mgr.inDarkMode()), 1, 1, 1, 1);
}

TEST_F(AppearanceRules, InvertColorWheeelFlipsTheWellAndSetsTheTextForTheAppearance) {
    const TaskColor well = TaskColor::rgba(0.2, 0.5, 0.9, 0.4);
    style("Dark");
    WellColors colors = mgr.invertColorWheeel(well);
    expectColor(colors.well, 0.8, 0.5, 0.1, 0.4);
    expectColor(colors.descriptionText, 1, 1, 1, 1);

    style("Light");
    // The well from the dark step goes back in and flips again, 0.8 to 0.2, although the style is
    // now light: the flip ignores the appearance, and only the text colour follows it.
    colors = mgr.invertColorWheeel(colors.well);
    expectColor(colors.well, 0.2, 0.5, 0.9, 0.4);
    expectColor(colors.descriptionText, 0, 0, 0, 1);
}
