// What the selection rules need to know about a scan result that no tick changes: each item's
// paths in standard form, numbered (two items offering the same file hold the same number), the
// most careful rating any item gives each path, and the items offering exactly the same paths
// (ticked and unticked together). Standardising and comparing paths is the costly part of the
// rules; it is done here once per scan result instead of on every tick and every total.
//
// An index belongs to the category list it was built from: the items' flags may change
// afterwards, their number, order and paths may not (the model builds a new index with every
// new list). A value without state of its own once built; read it from any thread.
#pragma once

#include "engine/Models.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class SelectionIndex {
public:
    // An item's place in the list: its category's position and its own within it.
    struct Position {
        std::uint32_t category = 0;
        std::uint32_t item = 0;
    };

    SelectionIndex() = default;
    explicit SelectionIndex(const std::vector<ScanCategory>& categories);

    // Built for a list of this shape: as many categories, each with as many items.
    bool fits(const std::vector<ScanCategory>& categories) const;

    // How many different paths the list offers.
    std::size_t pathCount() const { return careful_.size(); }
    // The numbers of the item's paths, one per path in the item's order.
    std::span<const std::uint32_t> paths(std::size_t category, std::size_t item) const;
    // The most careful rating that any item of the list, locked or not, gives the path.
    Safety careful(std::uint32_t path) const { return careful_[path]; }
    // The items offering exactly the same set of paths as this one, itself included, in list
    // order; none for an item without paths.
    std::span<const Position> siblings(std::size_t category, std::size_t item) const;
    // The number of the item's group of siblings (see siblings()); -1 for an item without paths.
    std::int32_t group(std::size_t category, std::size_t item) const { return groupOf_[number(category, item)]; }
    std::size_t groupCount() const { return groupStart_.empty() ? 0 : groupStart_.size() - 1; }

private:
    std::size_t number(std::size_t category, std::size_t item) const { return firstItem_[category] + item; }

    std::vector<std::size_t> firstItem_;       // per category, the number of its first item
    std::vector<std::size_t> pathStart_;       // per item and one past the last: start in paths_
    std::vector<std::uint32_t> paths_;
    std::vector<Safety> careful_;              // per path number
    std::vector<std::int32_t> groupOf_;        // per item
    std::vector<std::size_t> groupStart_;      // per group and one past the last: start in members_
    std::vector<Position> members_;
};
