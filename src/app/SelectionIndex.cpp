/*
 * Numbers the paths of a scan result and stores the rest as flat arrays cut by start offsets. The
 * constructor walks the list in order, giving paths and sets of paths their numbers as they first
 * appear, then sorts the items into their groups. The queries only look up: number() turns a
 * category and item into one running item number, and two neighbouring offsets bound each span.
 */
#include "app/SelectionIndex.h"

#include "platform/Paths.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

SelectionIndex::SelectionIndex(const std::vector<ScanCategory>& categories) {
    std::unordered_map<std::string, std::uint32_t> numbers;
    std::map<std::vector<std::uint32_t>, std::int32_t> groups;
    std::vector<std::uint32_t> set;
    firstItem_.reserve(categories.size() + 1);
    for (const ScanCategory& category : categories) {
        firstItem_.push_back(groupOf_.size());
        for (const ScanItem& item : category.items) {
            pathStart_.push_back(paths_.size());
            set.clear();
            for (const fs::path& path : item.paths) {
                // careful_ grows by one with each new path, so its size is the next free number.
                // Items {p, q}, {q, p} and {q} get the numbers 0 1, 1 0 and 1.
                const auto [found, added] =
                    numbers.try_emplace(Paths::standardize(path).string(), static_cast<std::uint32_t>(careful_.size()));
                if (added) careful_.push_back(item.safety);
                Safety& rating = careful_[found->second];
                // Needs Safety's values to rise with care, since the greater one wins.
                rating = std::max(rating, item.safety);
                paths_.push_back(found->second);
                set.push_back(found->second);
            }
            if (set.empty()) {
                groupOf_.push_back(-1);
                continue;
            }
            // Sorted and without duplicates, {0, 1} and {1, 0} are the same key; paths_ keeps the
            // item's own order and repeats.
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
            const auto group = groups.try_emplace(set, static_cast<std::int32_t>(groups.size())).first;
            groupOf_.push_back(group->second);
        }
    }
    firstItem_.push_back(groupOf_.size());
    pathStart_.push_back(paths_.size());

    // Members of each group in list order: count, place the starts, then fill.
    groupStart_.assign(groups.size() + 1, 0);
    for (const std::int32_t group : groupOf_)
        if (group >= 0) ++groupStart_[static_cast<std::size_t>(group) + 1];
    // Sizes become starts: groups of 2 and 1 items, counted as {0, 2, 1}, turn into {0, 2, 3}.
    for (std::size_t g = 1; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
    members_.resize(groupStart_.back());
    std::vector<std::size_t> next(groupStart_.begin(), groupStart_.end() - 1);
    for (std::size_t c = 0; c + 1 < firstItem_.size(); ++c)
        for (std::size_t i = 0; i < firstItem_[c + 1] - firstItem_[c]; ++i)
            if (const std::int32_t group = groupOf_[firstItem_[c] + i]; group >= 0)
                members_[next[static_cast<std::size_t>(group)]++] = {static_cast<std::uint32_t>(c),
                                                                      static_cast<std::uint32_t>(i)};
}

bool SelectionIndex::fits(const std::vector<ScanCategory>& categories) const {
    // A default-built index has no offsets at all, while one built from an empty list holds a
    // single 0.
    if (firstItem_.empty()) return categories.empty();
    if (firstItem_.size() != categories.size() + 1) return false;
    for (std::size_t c = 0; c < categories.size(); ++c)
        if (firstItem_[c + 1] - firstItem_[c] != categories[c].items.size()) return false;
    return true;
}

std::span<const std::uint32_t> SelectionIndex::paths(std::size_t category, std::size_t item) const {
    // The positions are not checked here; the closing offset serves n + 1 for the last item.
    const std::size_t n = number(category, item);
    return {paths_.data() + pathStart_[n], pathStart_[n + 1] - pathStart_[n]};
}

std::span<const SelectionIndex::Position> SelectionIndex::siblings(std::size_t category, std::size_t item) const {
    const std::int32_t group = groupOf_[number(category, item)];
    if (group < 0) return {};
    const auto g = static_cast<std::size_t>(group);
    return {members_.data() + groupStart_[g], groupStart_[g + 1] - groupStart_[g]};
}
