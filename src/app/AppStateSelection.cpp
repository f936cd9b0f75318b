#include "app/AppStateSelection.h"

#include "platform/Text.h"

#include <algorithm>
#include <limits>

namespace AppStateSelection {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

template <class Take>
std::int64_t sum(const std::vector<ScanCategory>& categories, Take take) {
    std::int64_t total = 0;
    for (const auto& category : categories)
        for (const auto& item : category.items)
            if (take(item)) total = saturatingAdd(total, item.bytes);
    return total;
}

bool isSafeToSelect(const ScanItem& item) {
    return !item.locked && item.safety == Safety::safe && item.cleanVia.isPaths();
}

}  // namespace

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
    return out;
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? kMax : kMin;
    return out;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return (a < 0) == (b < 0) ? kMax : kMin;
    return out;
}

std::int64_t totalSelectedBytes(const std::vector<ScanCategory>& categories) {
    return sum(categories, [](const ScanItem& item) { return item.selected && !item.locked; });
}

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
    return sum(categories, [&home](const ScanItem& item) {
        return item.selected && !item.locked && !item.paths.empty() && isArchivable(item.paths.front(), home);
    });
}

bool toggle(std::vector<ScanCategory>& categories, const Uuid& category, const Uuid& item) {
    const auto c = std::find_if(categories.begin(), categories.end(), [&](const auto& x) { return x.id == category; });
    if (c == categories.end()) return false;
    const auto i = std::find_if(c->items.begin(), c->items.end(), [&](const auto& x) { return x.id == item; });
    if (i == c->items.end() || i->locked) return false;
    i->selected = !i->selected;
    return true;
}

bool setAll(std::vector<ScanCategory>& categories, const Uuid& category, bool selected) {
    const auto c = std::find_if(categories.begin(), categories.end(), [&](const auto& x) { return x.id == category; });
    if (c == categories.end()) return false;
    for (auto& item : c->items)
        if (!item.locked) item.selected = selected;
    return true;
}

void selectSafeOnly(std::vector<ScanCategory>& categories) {
    for (auto& category : categories)
        for (auto& item : category.items) item.selected = isSafeToSelect(item);
}

std::vector<std::string> cleanedNames(const std::vector<ScanCategory>& categories) {
    std::vector<std::string> names;
    for (const auto& category : categories)
        if (std::any_of(category.items.begin(), category.items.end(),
                        [](const ScanItem& item) { return item.selected && !item.locked; }))
            names.push_back(category.name);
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
