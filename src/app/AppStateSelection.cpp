/*
 * Works out from the scanned categories what is selected, how many bytes that makes and which
 * category names to record, and changes the selection flags. Several items may offer the same
 * path, so the byte totals and the distinct list share one walk that credits a path to the first
 * accepted item in list order. Toggling an item or setting a whole category ends in a mirroring
 * step that keeps unlocked items with the same paths in step. Both rely on a SelectionIndex built
 * from the very categories passed with it; the overloads without one build it for that call. No
 * state is kept between calls.
 */
#include "app/AppStateSelection.h"

#include "platform/Paths.h"
#include "platform/Saturating.h"
#include "platform/Text.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <span>

namespace AppStateSelection {

namespace {

// Calls visit(position, item, kept, bytes) for every item `take` accepts, in list order, with
// the positions of its paths that no earlier item took and its bytes for them (its share when
// some were taken); items left with no path are passed over, items without paths passed whole.
template <class Take, class Visit>
void forEachDistinct(const std::vector<ScanCategory>& categories, const SelectionIndex& index, Take take, Visit visit) {
    // The index is addressed by position, so one built before items were added, removed or
    // reordered would answer for the wrong items. With NDEBUG the check is gone and the caller
    // alone keeps this rule.
    assert(index.fits(categories));
    std::vector<bool> taken(index.pathCount());
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const std::vector<ScanItem>& items = categories[c].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ScanItem& item = items[i];
            // A refused item leaves its paths unmarked, so a later accepted item offering them
            // still gets them with their bytes.
            if (!take(item)) continue;
            kept.clear();
            const std::span<const std::uint32_t> numbers = index.paths(c, i);
            for (std::size_t p = 0; p < numbers.size(); ++p)
                if (!taken[numbers[p]]) {
                    taken[numbers[p]] = true;
                    kept.push_back(p);
                }
            if (kept.empty() && !item.paths.empty()) continue;
            // An item without paths has equal sizes here (0 and 0) and takes its whole figure,
            // which also keeps the division away from zero. Otherwise the share is an even split,
            // rounded down: 100 bytes over 3 paths with 2 kept gives 33 * 2 = 66.
            const std::int64_t bytes =
                kept.size() == item.paths.size()
                    ? item.bytes
                    : Saturating::multiply(item.bytes / static_cast<std::int64_t>(item.paths.size()),
                                           static_cast<std::int64_t>(kept.size()));
            // The span looks into a buffer that the next item reuses, so a visitor must copy the
            // positions it wants to keep.
            visit(SelectionIndex::Position{static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(i)}, item,
                  std::span<const std::size_t>(kept), bytes);
        }
    }
}

// A locked item can still carry the selected flag; it counts as unselected here.
bool isActive(const ScanItem& item) { return item.selected && !item.locked; }

// An item cleaned by other means than its paths is refused even when it is rated safe and
// unlocked.
bool isSafeToSelect(const ScanItem& item) {
    return !item.locked && item.safety == Safety::safe && item.cleanVia.isPaths();
}

// Gives every unlocked sibling (same paths) of the `changed` items that item's flag; each group
// of siblings is visited once, however many of its items changed.
void mirror(std::vector<ScanCategory>& categories, const SelectionIndex& index,
            const std::vector<SelectionIndex::Position>& changed) {
    // The first changed item of a group decides for the whole group, so a caller passing several
    // items must have given them the same flag first.
    std::vector<bool> done(index.groupCount());
    for (const SelectionIndex::Position at : changed) {
        const std::int32_t group = index.group(at.category, at.item);
        if (group < 0 || done[static_cast<std::size_t>(group)]) continue;
        done[static_cast<std::size_t>(group)] = true;
        const bool flag = categories[at.category].items[at.item].selected;
        for (const SelectionIndex::Position other : index.siblings(at.category, at.item)) {
            ScanItem& sibling = categories[other.category].items[other.item];
            if (!sibling.locked) sibling.selected = flag;
        }
    }
}

std::optional<std::size_t> categoryAt(const std::vector<ScanCategory>& categories, const Uuid& id) {
    for (std::size_t c = 0; c < categories.size(); ++c)
        if (categories[c].id == id) return c;
    return std::nullopt;
}

}  // namespace

std::vector<ScanCategory> distinctSelection(const std::vector<ScanCategory>& categories) {
    return distinctSelection(categories, SelectionIndex(categories));
}

std::vector<ScanCategory> distinctSelection(const std::vector<ScanCategory>& categories, const SelectionIndex& index) {
    std::vector<ScanCategory> result;
    forEachDistinct(categories, index, isActive,
                    [&](SelectionIndex::Position at, const ScanItem& item, std::span<const std::size_t> kept,
                        std::int64_t bytes) {
                        const ScanCategory& category = categories[at.category];
                        // Items arrive in list order, so those of one category follow each other
                        // and comparing with the last entry is enough. A category that contributes
                        // no item gets no entry.
                        if (result.empty() || result.back().id != category.id) {
                            result.push_back(ScanCategory{category.id, category.key, category.name, category.icon,
                                                          category.explanation, {}});
                        }
                        ScanItem& taken = result.back().items.emplace_back(item);
                        taken.bytes = bytes;
                        if (kept.size() != item.paths.size()) {
                            taken.paths.clear();
                            for (const std::size_t p : kept) taken.paths.push_back(item.paths[p]);
                        }
                        // The most careful rating of every item offering one of the kept paths.
                        const std::span<const std::uint32_t> numbers = index.paths(at.category, at.item);
                        // Taking the maximum can raise the item's own rating but not lower it.
                        for (const std::size_t p : kept) taken.safety = std::max(taken.safety, index.careful(numbers[p]));
                    });
    return result;
}

Totals totals(const std::vector<ScanCategory>& categories, const SelectionIndex& index, const std::filesystem::path& home) {
    Totals sums;
    forEachDistinct(categories, index, isActive,
                    [&](SelectionIndex::Position, const ScanItem& item, std::span<const std::size_t> kept,
                        std::int64_t bytes) {
                        sums.selected = Saturating::add(sums.selected, bytes);
                        // The first kept path decides for the whole item: if it is archivable, all
                        // the item's counted bytes are added, wherever its other paths lie. An
                        // item without paths counts as selected but not as archivable.
                        if (!kept.empty() && isArchivable(item.paths[kept.front()], home))
                            sums.archivable = Saturating::add(sums.archivable, bytes);
                    });
    return sums;
}

std::int64_t totalSelectedBytes(const std::vector<ScanCategory>& categories) {
    // The empty home makes isArchivable refuse every path; the archivable sum is not used here.
    return totals(categories, SelectionIndex(categories), {}).selected;
}

std::int64_t safeAvailableBytes(const std::vector<ScanCategory>& categories) {
    return safeAvailableBytes(categories, SelectionIndex(categories));
}

// Ignores the selection flags, so the figure stays the same while the user toggles items.
std::int64_t safeAvailableBytes(const std::vector<ScanCategory>& categories, const SelectionIndex& index) {
    std::int64_t total = 0;
    forEachDistinct(categories, index, isSafeToSelect,
                    [&](SelectionIndex::Position, const ScanItem&, std::span<const std::size_t>, std::int64_t bytes) {
                        total = Saturating::add(total, bytes);
                    });
    return total;
}

bool isArchivable(const std::filesystem::path& path, const std::filesystem::path& home) {
    std::string prefix = home.string();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (prefix.empty()) return false;
    // The closing slash keeps neighbours out: with home /Users/a the prefix is /Users/a/, which
    // /Users/ab/x does not match.
    prefix += '/';
    const std::string text = path.string();
    if (!Text::startsWith(text, prefix)) return false;
    // What follows the home prefix: Movies/x passes, while Library/x and .cache/x are refused. The
    // dot test sees just the first component, so Movies/.x passes.
    const std::string_view rest = std::string_view(text).substr(prefix.size());
    // Library itself is application data like everything below it; the archive refuses it too.
    return !rest.empty() && rest != "Library" && !Text::startsWith(rest, "Library/") && !Text::startsWith(rest, ".");
}

std::int64_t archivableSelectedBytes(const std::vector<ScanCategory>& categories, const std::filesystem::path& home) {
    return totals(categories, SelectionIndex(categories), home).archivable;
}

bool toggle(std::vector<ScanCategory>& categories, const Uuid& category, const Uuid& item) {
    return toggle(categories, SelectionIndex(categories), category, item);
}

// Returns false, with nothing changed, when the category or item is unknown or the item is locked.
// The index stays usable afterwards, since flags change but neither paths nor positions do.
bool toggle(std::vector<ScanCategory>& categories, const SelectionIndex& index, const Uuid& category, const Uuid& item) {
    assert(index.fits(categories));
    const std::optional<std::size_t> c = categoryAt(categories, category);
    if (!c) return false;
    std::vector<ScanItem>& items = categories[*c].items;
    const auto i = std::find_if(items.begin(), items.end(), [&](const auto& x) { return x.id == item; });
    if (i == items.end() || i->locked) return false;
    i->selected = !i->selected;
    mirror(categories, index, {{static_cast<std::uint32_t>(*c), static_cast<std::uint32_t>(i - items.begin())}});
    return true;
}

bool setAll(std::vector<ScanCategory>& categories, const Uuid& category, bool selected) {
    return setAll(categories, SelectionIndex(categories), category, selected);
}

// Returns true for any category found, even one that is empty or fully locked. Items in other
// categories can change too, through their shared paths.
bool setAll(std::vector<ScanCategory>& categories, const SelectionIndex& index, const Uuid& category, bool selected) {
    assert(index.fits(categories));
    const std::optional<std::size_t> c = categoryAt(categories, category);
    if (!c) return false;
    std::vector<SelectionIndex::Position> changed;
    std::vector<ScanItem>& items = categories[*c].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].locked) continue;
        items[i].selected = selected;
        changed.push_back({static_cast<std::uint32_t>(*c), static_cast<std::uint32_t>(i)});
    }
    mirror(categories, index, changed);
    return true;
}

// Replaces the whole selection, judging each item by itself without mirroring. Locked items end up
// deselected, whereas setAll leaves their flag alone.
void selectSafeOnly(std::vector<ScanCategory>& categories) {
    for (auto& category : categories)
        for (auto& item : category.items) item.selected = isSafeToSelect(item);
}

// Goes by the selection, not by what a clean removed, so a category is named even if earlier items
// already offer all its selected paths.
std::vector<std::string> cleanedNames(const std::vector<ScanCategory>& categories) {
    std::vector<std::string> names;
    for (const auto& category : categories)
        if (std::any_of(category.items.begin(), category.items.end(), isActive)) names.push_back(category.name);
    return names;
}

// Works on copies and leaves the selection flags as they came. An allowed category stays in the
// list even when no item survives the filter.
std::vector<ScanCategory> automaticCandidates(const std::vector<ScanCategory>& categories,
                                              const std::set<CategoryKey>& allowed) {
    std::vector<ScanCategory> kept;
    for (const auto& category : categories) {
        if (!allowed.contains(category.key)) continue;
        ScanCategory copy = category;
        std::erase_if(copy.items, [](const ScanItem& item) { return item.safety != Safety::safe || item.locked; });
        kept.push_back(std::move(copy));
    }
    return kept;
}

}  // namespace AppStateSelection
