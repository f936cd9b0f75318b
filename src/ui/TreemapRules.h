// The rules of the drill-down treemap that decide what a tile looks like and does, kept apart
// from the widget so they are checked as tables of cases: the tile's opacity and colour, whether
// it carries a label, its frame inside its layout rectangle, the key of a child folder and the
// entries of a tile's context menu. Pure functions over values; safe from any thread.
#pragma once

#include "analysis/DiskXRay.h"

#include <QRectF>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TreemapRules {

// The palette: blue, purple, orange, teal, pink, green, indigo, red, mint, brown, cyan, yellow;
// index 12 is the remainder's gray.
constexpr int kPaletteSize = 12;
constexpr int kGray = 12;

// Strongest at the top; inside a folder the first tiles are strongest, from position 10 on 0.55.
double tileOpacity(std::size_t index, bool atTop);

// The palette entry of a tile: the sum of the Unicode scalars of the colour key (the first
// folder of `path`, or the name itself at the top) plus the position inside a folder, modulo
// 12. A byte that is not valid UTF-8 counts as U+FFFD, so any file name has a stable colour.
int colorIndex(std::string_view name, const std::vector<std::string>& path, std::size_t index);
// The colour of one child: gray for the remainder, the palette otherwise.
int colorIndex(const XRayChild& child, const std::vector<std::string>& path, std::size_t index);
// Sum of the Unicode scalars of UTF-8 bytes (invalid bytes as U+FFFD).
std::uint64_t scalarSum(std::string_view utf8);

// Only a layout rectangle wider than 60 and higher than 30 shows the name and size.
bool labelVisible(const QRectF& layoutRect);
// The painted tile: 1 point inside the layout rectangle on every side, never negative.
QRectF tileFrame(const QRectF& layoutRect);

// The folder key of the current path ("" at the top) and of one of its children.
std::string currentKey(const std::vector<std::string>& path);
std::string childKey(std::string_view currentKey, std::string_view name);

// One entry of a tile's context menu: reveal `target` in the file manager.
struct MenuAction {
    std::string title;  // the Turkish text, looked up by the view
    std::filesystem::path target;
};
// The remainder has no menu; every other tile one entry revealing home/path.../name, built
// from the raw name bytes so a name that is not UTF-8 is revealed exactly.
std::vector<MenuAction> menuActions(const XRayChild& child, const std::vector<std::string>& path,
                                    const std::filesystem::path& home);

}  // namespace TreemapRules
