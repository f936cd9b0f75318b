// Small builders of scan results for the screen tests: items and categories with the fields
// that decide what a screen shows, everything else left at its default.
#pragma once

#include "engine/Models.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct ItemSpec {
    std::string title;
    std::int64_t bytes = 1'000'000;
    Safety safety = Safety::safe;
    DeletePolicy policy = DeletePolicy::permanent;
    CleanVia via = CleanVia::paths();
    bool selected = true;
    bool locked = false;
    std::string note;
    bool withPath = true;
};

inline ScanItem item(const ItemSpec& spec) {
    ScanItem it;
    it.title = spec.title;
    it.bytes = spec.bytes;
    it.safety = spec.safety;
    it.policy = spec.policy;
    it.cleanVia = spec.via;
    it.selected = spec.selected;
    it.locked = spec.locked;
    it.note = spec.note;
    if (spec.withPath) it.paths = {fs::path("/home/kullanici") / spec.title};
    return it;
}

inline ScanCategory category(CategoryKey key, std::string name, std::vector<ScanItem> items,
                             std::string icon = "folder") {
    ScanCategory c;
    c.key = key;
    c.name = std::move(name);
    c.icon = std::move(icon);
    c.items = std::move(items);
    return c;
}

}  // namespace fixtures
