// The limits of the saturating arithmetic: exact inside the range, held at the limit on the
// side of the exact result outside it, negative operands included.
#include "platform/Saturating.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t max = Saturating::max;
constexpr std::int64_t min = Saturating::min;

struct Case {
    const char* what;
    // All three operations share this signature, so one table can drive them.
    std::int64_t (*op)(std::int64_t, std::int64_t);
    std::int64_t a, b, expected;
};

}  // namespace

TEST(Saturating, ExactInsideTheRangeAndHeldAtTheNearLimitOutside) {
    // The sum of opposite limits is exact: 2^63 - 1 plus -2^63 gives -1, so operands at a limit
    // must not saturate by themselves. Zero minus the minimum would be 2^63, one past the maximum,
    // and is held there; negating the minimum first would overflow. For products the signs choose
    // the limit: -max times -2 is positive and ends at the maximum, while max times -2 ends at the
    // minimum. Writing -max is fine, as it is min + 1.
    const Case cases[] = {
        {"sum", Saturating::add, 2, 3, 5},
        {"sum past the maximum", Saturating::add, max, 1, max},
        {"sum of two maxima", Saturating::add, max, max, max},
        {"negative sum past the minimum", Saturating::add, min, -1, min},
        {"a negative addend never reaches the maximum", Saturating::add, -5, min, min},
        {"sum of opposite limits", Saturating::add, max, min, -1},
        {"difference", Saturating::subtract, 10, 4, 6},
        {"difference below the minimum", Saturating::subtract, -max, max, min},
        {"difference above the maximum", Saturating::subtract, max, -1, max},
        {"minus the minimum", Saturating::subtract, 0, min, max},
        {"product", Saturating::multiply, 50, 1'000'000'000, 50'000'000'000},
        {"product past the maximum", Saturating::multiply, max, 1'000'000'000, max},
        {"product of two negatives", Saturating::multiply, -max, -2, max},
        {"negative product past the minimum", Saturating::multiply, -max, 1'000'000'000, min},
        {"positive times negative", Saturating::multiply, max, -2, min},
    };
    for (const Case& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.what;
}
