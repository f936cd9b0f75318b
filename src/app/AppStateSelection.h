// The pure part of the application model: which items the selection operations change, the
// byte totals the footer and the popover show, the category names a history record lists and
// the items an automatic clean may take. Plain functions over category lists, so the rules
// are tested with hand-made lists and the model only applies their results.
//
// One path is one thing to remove, however many categories offer it (an ISO in Downloads is
// also among the largest files): items offering the same paths are ticked and unticked
// together, and every total counts a path once, in the first category that offers it.
//
// Each function takes the list's SelectionIndex (its paths standardised and numbered once per
// scan result) or, without one, builds it for the call; the model keeps one per list, so a tick
// and its totals never standardise or compare path texts.
//
// Every sum is held at the 64-bit limits instead of overflowing. No state; any thread.
#pragma once

#include "app/SelectionIndex.h"
#include "engine/Models.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace AppStateSelection {

// The selection as one clean takes it: per category in order, the selected, unlocked items,
// each path taken once. An item whose every path an earlier item took is left out; an item
// with some paths taken keeps the others with their share of its bytes. A kept item takes the
// most careful rating of every item offering one of its paths. Items without paths (a tool's
// own command) are all kept; categories left without items are dropped.
std::vector<ScanCategory> distinctSelection(const std::vector<ScanCategory>& categories);
std::vector<ScanCategory> distinctSelection(const std::vector<ScanCategory>& categories, const SelectionIndex& index);

// The two figures of the selection that the footer shows, from one pass: totalSelectedBytes()
// and archivableSelectedBytes().
struct Totals {
    std::int64_t selected = 0;
    std::int64_t archivable = 0;
};
Totals totals(const std::vector<ScanCategory>& categories, const SelectionIndex& index, const std::filesystem::path& home);

// Items that are selected and not locked, each path once.
std::int64_t totalSelectedBytes(const std::vector<ScanCategory>& categories);
// Items selectSafeOnly() selects: not locked, safe, cleaned by removing their paths; each path
// once.
std::int64_t safeAvailableBytes(const std::vector<ScanCategory>& categories);
std::int64_t safeAvailableBytes(const std::vector<ScanCategory>& categories, const SelectionIndex& index);
// Selected, unlocked items whose first path is a personal file of `home`: below it (a text
// test at a folder boundary), outside Library and outside hidden top-level entries. The
// item's whole size counts (each path once); an item without paths does not.
std::int64_t archivableSelectedBytes(const std::vector<ScanCategory>& categories, const std::filesystem::path& home);
bool isArchivable(const std::filesystem::path& path, const std::filesystem::path& home);

// Inverts the flag of an unlocked item found by ids, and gives every other unlocked item
// offering the same paths the same flag; false when nothing changed.
bool toggle(std::vector<ScanCategory>& categories, const Uuid& category, const Uuid& item);
bool toggle(std::vector<ScanCategory>& categories, const SelectionIndex& index, const Uuid& category, const Uuid& item);
// Sets the flag of every unlocked item of the category, and of the unlocked items elsewhere
// offering the same paths as one of them; false when the category is absent.
bool setAll(std::vector<ScanCategory>& categories, const Uuid& category, bool selected);
bool setAll(std::vector<ScanCategory>& categories, const SelectionIndex& index, const Uuid& category, bool selected);
// Selects exactly the items safeAvailableBytes() counts and deselects every other item.
void selectSafeOnly(std::vector<ScanCategory>& categories);

// Names of the categories, in order, holding at least one selected, unlocked item.
std::vector<std::string> cleanedNames(const std::vector<ScanCategory>& categories);
// What an automatic clean may touch: the categories of `allowed`, in each only the safe,
// unlocked items (their selection left as the scan set it). Categories left empty are kept.
std::vector<ScanCategory> automaticCandidates(const std::vector<ScanCategory>& categories,
                                              const std::set<CategoryKey>& allowed);

}  // namespace AppStateSelection
