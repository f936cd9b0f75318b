// What the clean confirmation sheet shows, as pure functions of the model's categories and two
// settings: the selected items, their three groups by what the clean does to them, the items
// that need attention, the totals and the figures of the space bar. Nothing is cached: the
// sheet calls these again on every change of the model, so its figures never lag behind the
// selection.
//
// The results point into the category list they were computed from (no copies of the items):
// they are valid until that list changes and must not be kept across a change of the model.
// Byte sums saturate at the 64-bit limits, and a figure converted back from double to a byte
// count is clamped to them. Any thread (the group titles are looked up through Localize).
#pragma once

#include "engine/Models.h"
#include "ui/Style.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace CleanConfirmFigures {

// One category with some of its items, in item order.
struct Row {
    const ScanCategory* category = nullptr;
    std::vector<const ScanItem*> items;

    std::int64_t bytes() const;
};

struct Group {
    std::string id;  // "perm", "trash" or "cmd"; never shown
    std::string icon;
    Style::SystemColor color = Style::SystemColor::green;
    QString title;   // looked up in the interface language
    QString detail;  // likewise
    std::vector<Row> rows;

    std::int64_t bytes() const;
    int count() const;
};

struct SpaceBar {
    // Shares of the bar's width, 0..1: the used part, and the green part (what the clean frees)
    // that ends where the used part ends, starting at `greenOffset`.
    double usedShare = 0;
    double gainShare = 0;
    double greenOffset = 0;
    std::int64_t freeBytes = 0;
    std::int64_t freeAfterBytes = 0;  // free space plus the gain
    // Items go to the Trash and the Trash is not emptied afterwards: their space is not gained.
    bool trashNote = false;
};

// Per category in order, the items that are selected and not locked; a category left with none
// is dropped. A locked item never reaches the sheet, whatever its selected flag says.
std::vector<Row> selected(const std::vector<ScanCategory>& categories);
// "perm", "trash" and "cmd" in that order, each holding the rows of its items; empty groups
// are dropped. Every selected item falls into exactly one group.
std::vector<Group> groups(const std::vector<ScanCategory>& categories, bool personalPolicyPermanent);
// Every selected item that is not rated safe, categories in order, then items in order.
std::vector<const ScanItem*> risky(const std::vector<ScanCategory>& categories);
std::int64_t total(const std::vector<ScanCategory>& categories);
int itemCount(const std::vector<ScanCategory>& categories);

// The bar over the data volume of `volumeBytes` (0 when unknown: both shares 0) with
// `freeBytes` free.
SpaceBar spaceBar(const std::vector<Group>& groups, bool emptyTrashAfter, std::int64_t volumeBytes,
                  std::int64_t freeBytes);

// A double byte figure back to a byte count: fractions cut off, held at the 64-bit limits,
// not-a-number as 0.
std::int64_t clampBytes(double bytes);

}  // namespace CleanConfirmFigures
