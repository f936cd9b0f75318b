// Greedy squarified layout: a row grows while adding the next area does not worsen its worst
// aspect ratio, then it is laid along the shorter side of the free rectangle. Comparisons are
// written so that a NaN ends the row instead of growing it.
#include "analysis/Squarify.h"

#include <algorithm>
#include <limits>

namespace Squarify {

namespace {

double worst(const std::vector<double>& row, double side) {
    if (row.empty() || !(side > 0)) return std::numeric_limits<double>::infinity();
    double sum = 0;
    double largest = row.front();
    double smallest = row.front();
    for (double a : row) {
        sum += a;
        largest = std::max(largest, a);
        smallest = std::min(smallest, a);
    }
    const double side2 = side * side;
    return std::max(side2 * largest / (sum * sum), (sum * sum) / (side2 * smallest));
}

// Appends the rectangles of one row and shrinks the free rectangle by the row's thickness.
void place(const std::vector<double>& row, Rect& free, std::vector<Rect>& out) {
    double sum = 0;
    for (double a : row) sum += a;
    if (free.width >= free.height) {
        const double t = sum / free.height;
        double y = free.y;
        for (double a : row) {
            const double h = a / t;
            out.push_back({free.x, y, t, h});
            y += h;
        }
        free = {free.x + t, free.y, free.width - t, free.height};
    } else {
        const double t = sum / free.width;
        double x = free.x;
        for (double a : row) {
            const double w = a / t;
            out.push_back({x, free.y, w, t});
            x += w;
        }
        free = {free.x, free.y + t, free.width, free.height - t};
    }
}

}  // namespace

std::vector<Rect> layout(const std::vector<double>& sizes, const Rect& rect) {
    if (sizes.empty()) return {};
    double total = 0;
    for (double s : sizes) total += s;
    if (!(total > 0) || !(rect.width > 0) || !(rect.height > 0)) return std::vector<Rect>(sizes.size(), Rect{});

    const double scale = rect.height * rect.width / total;
    std::vector<Rect> out;
    out.reserve(sizes.size());
    std::vector<double> row;
    Rect free = rect;
    size_t i = 0;
    while (i < sizes.size()) {
        const double a = sizes[i] * scale;
        const double side = std::min(free.width, free.height);
        if (row.empty()) {
            row.push_back(a);
            ++i;
            continue;
        }
        std::vector<double> grown = row;
        grown.push_back(a);
        if (worst(grown, side) <= worst(row, side)) {
            row = std::move(grown);
            ++i;
        } else {
            place(row, free, out);
            row.clear();
        }
    }
    if (!row.empty()) place(row, free, out);
    return out;
}

}  // namespace Squarify
