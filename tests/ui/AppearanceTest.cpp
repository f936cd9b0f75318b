// The stored appearance applied to the running application: light and dark are Fusion with
// their palettes, every other value restores the look the application had before.
#include "app/AppAppearance.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

#include <optional>

// For each case the other explicit look is applied first, then the case's own value is stored and
// applied, and window colour and style name are compared. The order of the cases therefore does
// not matter.
TEST(AppAppearance, StoredValueSelectsPaletteAndOtherValuesRestoreTheSystemLook) {
    const Defaults defaults = Defaults::standard();
    // Taken before the first apply() of this test, because this is the look that the remaining
    // values have to bring back.
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);
    const QString systemStyle = QApplication::style()->name();
    const QColor lightWindow = AppAppearance::palette(AppAppearance::Mode::light).color(QPalette::Window);
    const QColor darkWindow = AppAppearance::palette(AppAppearance::Mode::dark).color(QPalette::Window);
    // The window colour serves as the key in the loop: it picks the start look and the expected
    // style. If the system's colour equalled one of the two, a case could pass without the look
    // having been restored.
    ASSERT_NE(systemWindow, lightWindow);
    ASSERT_NE(systemWindow, darkWindow);

    struct Case {
        std::optional<const char*> stored;
        QColor window;
    };
    const Case cases[] = {
        {"light", lightWindow}, {"dark", darkWindow},     {"system", systemWindow},
        {"", systemWindow},     {std::nullopt, systemWindow}, {"Dark", systemWindow},
    };
    for (const Case& c : cases) {
        // Start from the other explicit look each time, so a case that changes nothing fails.
        ASSERT_TRUE(defaults.set("OrbelleAppearance", c.window == darkWindow ? "light" : "dark"));
        AppAppearance::apply();
        // An absent value is a case of its own: the key is removed instead of being stored.
        if (c.stored)
            ASSERT_TRUE(defaults.set("OrbelleAppearance", *c.stored));
        else
            ASSERT_TRUE(defaults.remove("OrbelleAppearance"));
        AppAppearance::apply();
        const char* name = c.stored ? *c.stored : "(absent)";
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), c.window) << name;
        if (c.window == systemWindow)
            EXPECT_EQ(QApplication::style()->name(), systemStyle) << name;
        else
            EXPECT_EQ(QApplication::style()->name().toLower(), "fusion") << name;
    }
    // Leaves the settings and the running application as a test without a stored choice expects
    // them, since both outlive this test.
    ASSERT_TRUE(defaults.remove("OrbelleAppearance"));
    AppAppearance::apply();
}

TEST(AppAppearance, DarkPaletteIsDarkAndKeepsReadableText) {
    const QPalette dark = AppAppearance::palette(AppAppearance::Mode::dark);
    const QPalette light = AppAppearance::palette(AppAppearance::Mode::light);
    EXPECT_TRUE(AppAppearance::isDark(dark));
    EXPECT_FALSE(AppAppearance::isDark(light));
    for (const QPalette& p : {dark, light}) {
        // Lightness runs from 0 to 255, so a gap above 150 holds for light text on dark as well as
        // for dark text on light.
        const int contrast = std::abs(p.color(QPalette::Text).lightness() - p.color(QPalette::Base).lightness());
        EXPECT_GT(contrast, 150);
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
    }
    EXPECT_EQ(AppAppearance::modeFrom("dark"), AppAppearance::Mode::dark);
    // Matching is case-sensitive, which is also why "Dark" counts as an unknown value in the test
    // above.
    EXPECT_EQ(AppAppearance::modeFrom("Light"), std::nullopt);
}
