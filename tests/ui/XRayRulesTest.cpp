/*
 * Checks the rules that decide what the X-ray screen draws, without any widget: the scale of a
 * section and the bar widths on it, the parts a line gets, and the sections a report has. The
 * tests feed the rules small hand-made entries and need no fixture.
 */
#include "ui/XRayRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace XRayRules;

XRayEntry entry(std::int64_t bytes, std::optional<XRayAction> action = std::nullopt) {
    XRayEntry e;
    e.name = "x";
    e.bytes = bytes;
    e.action = std::move(action);
    return e;
}

TEST(XRayRules, BarsAreProportionalToTheLargestAndAtLeastTwoWide) {
    const std::vector<XRayEntry> entries{entry(7'000'000'000), entry(7'000'000), entry(0)};
    const auto scale = sectionScale(entries);
    EXPECT_EQ(scale, 7'000'000'000);
    EXPECT_DOUBLE_EQ(barWidth(7'000'000'000, 700, scale), 700);
    EXPECT_DOUBLE_EQ(barWidth(7'000'000, 700, scale), 2);  // 0.7 raised to the minimum
    EXPECT_DOUBLE_EQ(barWidth(3'500'000'000, 700, scale), 350);
    // Near the 64-bit limit the product would overflow in integers.
    constexpr auto huge = std::numeric_limits<std::int64_t>::max();
    EXPECT_DOUBLE_EQ(barWidth(huge, 700, huge), 700);
    // Without any size to compare, the scale is 1 and not 0, so a width worked out against it
    // never divides by zero.
    EXPECT_EQ(sectionScale({}), 1);
    EXPECT_EQ(sectionScale({entry(0)}), 1);
}

TEST(XRayRules, LinePartsFollowSizeAndAction) {
    struct Case {
        const char* line;
        XRayEntry entry;
        bool size;
        Button button;
    } cases[] = {
        {"snapshot", entry(0), false, Button::none},
        {"swap", entry(2'000'000'000), true, Button::none},
        {"update", entry(2'000'000'000, XRayAction::openSoftwareUpdate()), true, Button::softwareUpdate},
        {"home item", entry(5, XRayAction::showInFinder("/home/u/Movies")), true, Button::reveal},
    };
    for (const auto& c : cases) {
        const auto parts = lineParts(c.entry);
        EXPECT_EQ(parts.size, c.size) << c.line;
        // Size and bar share one expectation: a line has both or neither.
        EXPECT_EQ(parts.bar, c.size) << c.line;
        EXPECT_EQ(parts.button, c.button) << c.line;
    }
}

TEST(XRayRules, GrowthAndSystemSectionsOnlyWhenTheyHaveLines) {
    DiskXRay r;
    EXPECT_EQ(sections(r), std::vector<Section>{Section::top});
    r.system.push_back(entry(1));
    EXPECT_EQ(sections(r), (std::vector<Section>{Section::top, Section::system}));
    // Growth is filled after system and still comes before it: the order belongs to the screen,
    // not to the filling.
    r.growth.push_back(entry(1));
    EXPECT_EQ(sections(r), (std::vector<Section>{Section::top, Section::growth, Section::system}));
}

}  // namespace
