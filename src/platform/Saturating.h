// Byte counts and other 64-bit figures that are held at the limits of their range instead of
// wrapping: a sum of many sizes, a difference of two readings, gigabytes times a billion. Each
// result is the exact one when it fits, else the limit on the side the exact result lies (so a
// negative operand saturates towards the minimum, never to the maximum by mistake).
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace Saturating {

inline constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? max : min;
    return out;
}

constexpr std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? max : min;
    return out;
}

constexpr std::int64_t multiply(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return (a < 0) == (b < 0) ? max : min;
    return out;
}

}  // namespace Saturating
