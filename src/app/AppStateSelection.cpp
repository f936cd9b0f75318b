#include "app/AppStateSelection.h"

#include "platform/Paths.h"
#include "platform/Saturating.h"
#include "platform/Text.h"

#include <algorithm>
#include <map>
#include <set>

namespace AppStateSelection {

namespace {

// An item as a clean takes it once the paths of earlier items are taken away.
struct Kept {
    std::vector<std::filesystem::path> paths;
    std::int64_t bytes = 0;
};

// Calls visit(category, item, kept) for every item `take` accepts, in order, with what is left
// of it after the paths earlier items took; items left with no path are passed over.
template <class Take, class Visit>
void forEachDistinct(const std::vector<ScanCategory>& categories, Take take, Visit visit) {
    std::set<std::filesystem::path> taken;
    for (const auto& category : categories)
        for (const auto& item : category.items) {
            if (!take(item)) continue;
            if (item.paths.empty()) {
                visit(category, item, Kept{{}, item.bytes});
                continue;
            }
            Kept kept;
            for (const auto& path : item.paths)
                if (taken.insert(Paths::standardize(path)).second) kept.paths.push_back(path);
            if (kept.paths.empty()) continue;
            kept.bytes = kept.paths.size() == item.paths.size()
                             ? item.bytes
                             : Saturating::multiply(item.bytes / static_cast<std::int64_t>(item.paths.size()),
                                                  static_cast<std::int64_t>(kept.paths.size()));
            visit(category, item, std::move(kept));
        }
}

template <class Take>
std::int64_t sum(const std::vector<ScanCategory>& categories, Take take) {
    std::int64_t total = 0;
    forEachDistinct(categories, take, [&total](const ScanCategory&, const ScanItem&, const Kept& kept) {
        total = Saturating::add(total, kept.bytes);
    });
    return total;
}

bool isActive(const ScanItem& item) { return item.selected && !item.locked; }

// The item's paths as a set, for telling which items offer the same thing.
std::set<std::filesystem::path> pathSet(const ScanItem& item) {
    std::set<std::filesystem::path> set;
    for (const auto& path : item.paths) set.insert(Paths::standardize(path));
    return set;
}

// Gives every unlocked item offering exactly the paths of one of the `changed` items (all
// with paths) that item's flag. One pass over all items, whatever the number changed.
void mirror(std::vector<ScanCategory>& categories, const std::vector<const ScanItem*>& changed) {
    std::map<std::set<std::filesystem::path>, bool> flags;
    for (const ScanItem* item : changed) flags[pathSet(*item)] = item->selected;
    if (flags.empty()) return;
    for (auto& category : categories)
        for (auto& other : category.items) {
            if (other.locked || other.paths.empty()) continue;
            const auto flag = flags.find(pathSet(other));
            if (flag != flags.end()) other.selected = flag->second;
        }
}

std::vector<const ScanItem*> unlockedWithPaths(const std::vector<ScanItem>& items) {
    std::vector<const ScanItem*> out;
    for (const auto& item : items)
        if (!item.locked && !item.paths.empty()) out.push_back(&item);
    return out;
}

bool isSafeToSelect(const ScanItem& item) {
    return !item.locked && item.safety == Safety::safe && item.cleanVia.isPaths();
}

}  // namespace

std::vector<ScanCategory> distinctSelection(const std::vector<ScanCategory>& categories) {
    // The most careful rating any item gives each path.
    std::map<std::filesystem::path, Safety> careful;
    for (const auto& category : categories)
        for (const auto& item : category.items)
            for (const auto& path : item.paths) {
                Safety& rating = careful.try_emplace(Paths::standardize(path), item.safety).first->second;
                rating = std::max(rating, item.safety);
            }
    std::vector<ScanCategory> result;
    forEachDistinct(categories, isActive, [&](const ScanCategory& category, const ScanItem& item, Kept&& kept) {
        if (result.empty() || result.back().id != category.id) {
            result.push_back(category);
            result.back().items.clear();
        }
        ScanItem& taken = result.back().items.emplace_back(item);
        taken.paths = std::move(kept.paths);
        taken.bytes = kept.bytes;
        for (const auto& path : taken.paths) taken.safety = std::max(taken.safety, careful[Paths::standardize(path)]);
    });
    return result;
}

std::int64_t totalSelectedBytes(const std::vector<ScanCategory>& categories) { return sum(categories, isActive); }

std::int64_t safeAvailableBytes(const std::vector<ScanCategory>& categories) {
    return sum(categories, isSafeToSelect);
}

bool isArchivable(const std::filesystem::path& path, const std::filesystem::path& home) {
    std::string prefix = home.string();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (prefix.empty()) return false;
    prefix += '/';
    const std::string text = path.string();
    if (!Text::startsWith(text, prefix)) return false;
    const std::string_view rest = std::string_view(text).substr(prefix.size());
    // Library itself is application data like everything below it; the archive refuses it too.
    return !rest.empty() && rest != "Library" && !Text::startsWith(rest, "Library/") && !Text::startsWith(rest, ".");
}

std::int64_t archivableSelectedBytes(const std::vector<ScanCategory>& categories, const std::filesystem::path& home) {
    std::int64_t total = 0;
    forEachDistinct(categories, isActive, [&](const ScanCategory&, const ScanItem&, const Kept& kept) {
        if (!kept.paths.empty() && isArchivable(kept.paths.front(), home)) total = Saturating::add(total, kept.bytes);
    });
    return total;
}

bool toggle(std::vector<ScanCategory>& categories, const Uuid& category, const Uuid& item) {
    const auto c = std::find_if(categories.begin(), categories.end(), [&](const auto& x) { return x.id == category; });
    if (c == categories.end()) return false;
    const auto i = std::find_if(c->items.begin(), c->items.end(), [&](const auto& x) { return x.id == item; });
    if (i == c->items.end() || i->locked) return false;
    i->selected = !i->selected;
    if (!i->paths.empty()) mirror(categories, {&*i});
    return true;
}

bool setAll(std::vector<ScanCategory>& categories, const Uuid& category, bool selected) {
    const auto c = std::find_if(categories.begin(), categories.end(), [&](const auto& x) { return x.id == category; });
    if (c == categories.end()) return false;
    for (auto& item : c->items)
        if (!item.locked) item.selected = selected;
    mirror(categories, unlockedWithPaths(c->items));
    return true;
}

void selectSafeOnly(std::vector<ScanCategory>& categories) {
    for (auto& category : categories)
        for (auto& item : category.items) item.selected = isSafeToSelect(item);
}

std::vector<std::string> cleanedNames(const std::vector<ScanCategory>& categories) {
    std::vector<std::string> names;
    for (const auto& category : categories)
        if (std::any_of(category.items.begin(), category.items.end(), isActive)) names.push_back(category.name);
    return names;
}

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
