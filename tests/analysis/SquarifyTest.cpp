/*
 * Checks the treemap layout, which splits a rectangle into one tile per size, each with its share
 * of the area. Fixed examples pin down exact positions, degenerate input must give zero
 * rectangles, and random input is judged by properties that hold for any correct tiling. Results
 * are compared by index throughout, so tile i must belong to size i.
 */
#include "analysis/Squarify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using Squarify::Rect;

namespace {

void expectNear(const Rect& got, const Rect& want, double eps, const std::string& label) {
    EXPECT_NEAR(got.x, want.x, eps) << label;
    EXPECT_NEAR(got.y, want.y, eps) << label;
    EXPECT_NEAR(got.width, want.width, eps) << label;
    EXPECT_NEAR(got.height, want.height, eps) << label;
}

// The size check leaves this helper before got[i] or want[i] can run past an end, but the calling
// test goes on.
void expectAll(const std::vector<Rect>& got, const std::vector<Rect>& want, double eps) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) expectNear(got[i], want[i], eps, "rect " + std::to_string(i));
}

}  // namespace

TEST(Squarify, ClassicExampleInInputOrder) {
    // The sizes add up to 24 and the area is 240 000, so one unit is 10 000. The two sixes form a
    // column 120 000 / 400 = 300 wide. The rest is 300 by 400, taller than wide, so 4 and 3 form a
    // strip 70 000 / 300 = 233.33 high. The tolerance is loose because the expected values are
    // rounded to two decimals.
    const auto rects = Squarify::layout({6, 6, 4, 3, 2, 2, 1}, {0, 0, 600, 400});
    expectAll(rects,
              {{0, 0, 300, 200},
               {0, 200, 300, 200},
               {300, 0, 171.43, 233.33},
               {471.43, 0, 128.57, 233.33},
               {300, 233.33, 120, 166.67},
               {420, 233.33, 120, 166.67},
               {540, 233.33, 60, 166.67}},
              1e-2);
    double area = 0;
    for (const auto& r : rects) area += r.width * r.height;
    EXPECT_NEAR(area, 240000, 1e-6);
}

TEST(Squarify, SmallCases) {
    // Two equal sizes in a wide rectangle: two squares side by side.
    expectAll(Squarify::layout({1, 1}, {0, 0, 200, 100}), {{0, 0, 100, 100}, {100, 0, 100, 100}}, 1e-9);
    // One size fills the rectangle exactly, origin included.
    expectAll(Squarify::layout({5}, {10, 20, 30, 40}), {{10, 20, 30, 40}}, 1e-9);
    // A square free rectangle places a column at the left edge.
    expectAll(Squarify::layout({3, 1}, {0, 0, 100, 100}), {{0, 0, 75, 100}, {75, 0, 25, 100}}, 1e-9);
    // A tall rectangle places a strip along the top.
    expectAll(Squarify::layout({3, 1}, {0, 0, 100, 200}), {{0, 0, 100, 150}, {0, 150, 100, 50}}, 1e-9);
}

TEST(Squarify, DegenerateInputsGiveOneZeroRectanglePerSize) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<double> sizes;
        Rect rect;
    };
    // Width and height are each tested alone, as are zero, negative and NaN. NaN needs its own
    // cases since every ordered comparison with it is false, so a plain "<= 0" check lets it
    // through.
    const Case cases[] = {
        {"zero total", {0, 0}, {0, 0, 100, 100}},
        {"negative total", {1, -3}, {0, 0, 100, 100}},
        {"NaN size", {1, nan}, {0, 0, 100, 100}},
        {"zero width", {1, 2}, {5, 5, 0, 100}},
        {"zero height", {1, 2}, {5, 5, 100, 0}},
        {"negative width", {1, 2}, {5, 5, -10, 100}},
        {"negative height", {1, 2, 3}, {5, 5, 100, -1}},
        {"NaN width", {1, 2}, {0, 0, nan, 100}},
    };
    for (const auto& c : cases) {
        const auto rects = Squarify::layout(c.sizes, c.rect);
        ASSERT_EQ(rects.size(), c.sizes.size()) << c.label;
        // The tiles must equal a default Rect in full: the origin is zero too, even where the
        // bounds start at 5, 5.
        for (const auto& r : rects) EXPECT_EQ(r, Rect{}) << c.label;
    }
    EXPECT_TRUE(Squarify::layout({}, {0, 0, 100, 100}).empty());
}

// Random positive inputs: the tiles must cover the rectangle exactly once, each with its share
// of the area. This catches a wrong orientation in one branch or rectangles out of order.
TEST(Squarify, RandomInputsTileTheRectangle) {
    // The fixed seed makes the rounds repeatable, though the numbers the distributions draw from
    // it may differ between standard libraries.
    std::mt19937 rng(20240517);
    std::uniform_int_distribution<int> count(1, 31);
    std::uniform_real_distribution<double> size(0.01, 1000);
    std::uniform_real_distribution<double> side(1, 2000);
    std::uniform_real_distribution<double> origin(-500, 500);
    for (int round = 0; round < 400; ++round) {
        const int n = count(rng);
        std::vector<double> sizes(static_cast<size_t>(n));
        for (auto& s : sizes) s = size(rng);
        // Even rounds are sorted from large to small and odd ones stay unsorted, so the layout is
        // tried with both kinds of input.
        if (round % 2 == 0) std::sort(sizes.begin(), sizes.end(), std::greater<>());
        const Rect bounds{origin(rng), origin(rng), side(rng), side(rng)};
        const auto rects = Squarify::layout(sizes, bounds);
        ASSERT_EQ(rects.size(), sizes.size()) << "round " << round;

        double total = 0;
        for (double s : sizes) total += s;
        const double fullArea = bounds.width * bounds.height;
        // Rounding errors grow with the coordinates, so the tolerance follows the longer side; the
        // area checks scale with the full area instead.
        const double eps = 1e-7 * std::max(bounds.width, bounds.height);
        double area = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            SCOPED_TRACE("round " + std::to_string(round) + " rect " + std::to_string(i));
            EXPECT_GE(r.width, 0);
            EXPECT_GE(r.height, 0);
            EXPECT_GE(r.x, bounds.x - eps);
            EXPECT_GE(r.y, bounds.y - eps);
            EXPECT_LE(r.x + r.width, bounds.x + bounds.width + eps);
            EXPECT_LE(r.y + r.height, bounds.y + bounds.height + eps);
            EXPECT_NEAR(r.width * r.height, sizes[i] / total * fullArea, 1e-9 * fullArea);
            area += r.width * r.height;
            // Comparing with earlier tiles only visits each pair once. Tiles inside the bounds,
            // without overlap and with areas that add up to the whole leave no room for a gap.
            for (size_t j = 0; j < i; ++j) {
                const Rect& o = rects[j];
                const double ox = std::min(r.x + r.width, o.x + o.width) - std::max(r.x, o.x);
                const double oy = std::min(r.y + r.height, o.y + o.height) - std::max(r.y, o.y);
                // Each side is clamped at zero before multiplying: for tiles apart in both
                // directions, say -50 and -20, the plain product would be +1000 and look like an
                // overlap.
                EXPECT_LE(std::max(0.0, ox) * std::max(0.0, oy), 1e-9 * fullArea) << "overlaps rect " << j;
            }
        }
        EXPECT_NEAR(area, fullArea, 1e-9 * fullArea) << "round " << round;
    }
}
