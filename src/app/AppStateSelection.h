// The pure part of the application model: which items the selection operations change, the
// byte totals the footer and the popover show, the category names a history record lists and
// the items an automatic clean may take. Plain functions over category lists, so the rules
// are tested with hand-made lists and the model only applies their results.
//
// Every sum is held at the 64-bit limits instead of overflowing. No state; any thread.
#pragma once

#include "engine/Models.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace AppStateSelection {

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b);
std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b);

// Items that are selected and not locked.
std::int64_t totalSelectedBytes(const std::vector<ScanCategory>& categories);
// Items selectSafeOnly() selects: not locked, safe, cleaned by removing their paths.
std::int64_t safeAvailableBytes(const std::vector<ScanCategory>& categories);
// Selected, unlocked items whose first path is a personal file of `home`: below it (a text
// test at a folder boundary), outside Library and outside hidden top-level entries. The
// item's whole size counts; an item without paths does not.
std::int64_t archivableSelectedBytes(const std::vector<ScanCategory>& categories, const std::filesystem::path& home);
bool isArchivable(const std::filesystem::path& path, const std::filesystem::path& home);

// Inverts the flag of an unlocked item found by ids; false when nothing changed.
bool toggle(std::vector<ScanCategory>& categories, const Uuid& category, const Uuid& item);
// Sets the flag of every unlocked item of the category; false when the category is absent.
bool setAll(std::vector<ScanCategory>& categories, const Uuid& category, bool selected);
// Selects exactly the items safeAvailableBytes() counts and deselects every other item.
void selectSafeOnly(std::vector<ScanCategory>& categories);

// Names of the categories, in order, holding at least one selected, unlocked item.
std::vector<std::string> cleanedNames(const std::vector<ScanCategory>& categories);
// What an automatic clean may touch: the categories of `allowed`, in each only the safe,
// unlocked items (their selection left as the scan set it). Categories left empty are kept.
std::vector<ScanCategory> automaticCandidates(const std::vector<ScanCategory>& categories,
                                              const std::set<CategoryKey>& allowed);

}  // namespace AppStateSelection
