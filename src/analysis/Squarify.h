// The squarified treemap layout: sizes in, one rectangle per size out, in the same order,
// tiling the given rectangle with areas proportional to the sizes. Greedy row building in
// input order (the caller sorts, largest first, for the squarest tiles). Pure arithmetic with
// its own rectangle type so it needs no Qt; safe from any thread.
#pragma once

#include <vector>

namespace Squarify {

// y grows downward: (x, y) is the top-left corner.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;
};

// Exactly one rectangle per size. A total that is not positive (or not a number), or a
// rectangle without area, gives one zero rectangle per size so callers pairing by index
// always find one.
std::vector<Rect> layout(const std::vector<double>& sizes, const Rect& rect);

}  // namespace Squarify
