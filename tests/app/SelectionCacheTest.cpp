// The model keeps the selection's figures and its list with each path once from one change of
// the selection to the next, over paths numbered once per scan result (SelectionIndex). These
// tests hold that cache to the plain rules, written here as directly as they read: after every
// step of a seeded random run of ticks, "Tümü", "Hiçbiri" and the smart selection, the model's
// flags, totals and list equal a fresh plain computation, path for path.
#include "app/AppStateSelection.h"

#include "AppStateWorld.h"
#include "platform/Paths.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace appstate_test;

namespace {

namespace plain {

// Two spellings of one file count as the same path only through this key. The sets and maps below
// compare keys, while the items keep their paths as they were written.
fs::path key(const fs::path& path) { return Paths::standardize(path); }

// A set, so neither order nor repeats matter: an item listing a file twice offers the same paths
// as one listing it once.
std::set<fs::path> pathSet(const ScanItem& item) {
    std::set<fs::path> set;
    for (const auto& path : item.paths) set.insert(key(path));
    return set;
}

// A locked item counts for nothing even when its flag is set; toggle and setAll leave such a flag
// as it stands.
bool active(const ScanItem& item) { return item.selected && !item.locked; }

// Every unlocked item offering exactly the paths of a changed item takes its flag.
void mirror(std::vector<ScanCategory>& categories, const std::vector<ScanItem>& changed) {
    // Items without paths stay out of this map and are skipped below too. They would otherwise
    // share the empty set as their key, and ticking one would tick them all.
    std::map<std::set<fs::path>, bool> flags;
    for (const ScanItem& item : changed)
        if (!item.paths.empty()) flags[pathSet(item)] = item.selected;
    // The walk covers all categories, the changed item's own included; that item just receives the
    // flag it already has.
    for (auto& category : categories)
        for (auto& other : category.items)
            if (!other.locked && !other.paths.empty())
                if (const auto flag = flags.find(pathSet(other)); flag != flags.end()) other.selected = flag->second;
}

// An unknown id or a locked item changes nothing.
void toggle(std::vector<ScanCategory>& categories, const Uuid& category, const Uuid& item) {
    for (auto& c : categories)
        if (c.id == category)
            for (auto& i : c.items)
                if (i.id == item && !i.locked) {
                    i.selected = !i.selected;
                    // The braces copy the item after its flag was flipped, so mirror reads the new
                    // value from a copy while it writes into the categories.
                    mirror(categories, {i});
                    return;
                }
}

void setAll(std::vector<ScanCategory>& categories, const Uuid& category, bool selected) {
    for (auto& c : categories)
        if (c.id == category) {
            std::vector<ScanItem> changed;
            for (auto& i : c.items)
                if (!i.locked) {
                    i.selected = selected;
                    changed.push_back(i);
                }
            // The changed items all carry the same flag, so two of them with equal path sets
            // cannot disagree in mirror's map.
            mirror(categories, changed);
            return;
        }
}

// Per category in order the active items, each path once in the first item offering it, an
// item's bytes shared out over its paths when some were taken, the most careful rating of
// every item offering a kept path.
std::vector<ScanCategory> distinct(const std::vector<ScanCategory>& categories) {
    // Filled from all items, ticked or not and locked or not: an item nobody selected can still
    // raise the rating of a path it shares. A higher Safety value is the more careful one.
    std::map<fs::path, Safety> careful;
    for (const auto& c : categories)
        for (const auto& i : c.items)
            for (const auto& p : i.paths) {
                auto [it, added] = careful.emplace(key(p), i.safety);
                if (!added) it->second = std::max(it->second, i.safety);
            }
    // Shared by all categories, so a path kept in the first category is gone for the later ones.
    std::set<fs::path> taken;
    std::vector<ScanCategory> out;
    for (const auto& c : categories) {
        ScanCategory kept = c;
        kept.items.clear();
        for (const auto& i : c.items) {
            if (!active(i)) continue;
            ScanItem copy = i;
            // An item without paths has nothing to share and is kept whole, with its own bytes and
            // rating.
            if (!i.paths.empty()) {
                copy.paths.clear();
                for (const auto& p : i.paths)
                    if (taken.insert(key(p)).second) copy.paths.push_back(p);
                if (copy.paths.empty()) continue;
                // The division comes first and rounds down: 1000 bytes over three paths with two
                // kept give 333 * 2 = 666. With nothing dropped the bytes stay untouched, 1000 and
                // not 999. A path repeated inside one item also counts as dropped.
                if (copy.paths.size() != i.paths.size())
                    copy.bytes = i.bytes / static_cast<std::int64_t>(i.paths.size()) *
                                 static_cast<std::int64_t>(copy.paths.size());
                for (const auto& p : copy.paths) copy.safety = std::max(copy.safety, careful[key(p)]);
            }
            kept.items.push_back(std::move(copy));
        }
        // A category left with no item does not appear in the list at all.
        if (!kept.items.empty()) out.push_back(std::move(kept));
    }
    return out;
}

std::int64_t total(const std::vector<ScanCategory>& categories) {
    std::int64_t sum = 0;
    for (const auto& c : distinct(categories))
        for (const auto& i : c.items) sum += i.bytes;
    return sum;
}

// The first kept path decides for the item's whole share of bytes. Items without paths never
// count, so this can be lower than total.
std::int64_t archivable(const std::vector<ScanCategory>& categories, const fs::path& home) {
    std::int64_t sum = 0;
    for (const auto& c : distinct(categories))
        for (const auto& i : c.items)
            if (!i.paths.empty() && AppStateSelection::isArchivable(i.paths.front(), home)) sum += i.bytes;
    return sum;
}

}  // namespace plain

// A scan result where many paths are offered by several items, written in different forms
// ("./", "//", a trailing "/"), some items locked, some cleaned by a tool's command, with all
// three ratings and sizes that do not divide evenly.
std::vector<ScanCategory> randomResult(std::mt19937& random) {
    // Only eight files for up to 28 items with up to three paths each, so shared paths and equal
    // path sets come up often.
    const std::vector<std::string> files = {"Movies/a.mov", "Downloads/b.iso", "Library/Caches/c", ".cache/d",
                                            "Documents/e.pdf", "Downloads/f.deb", "Movies/g.mp4", "Projects/h"};
    // Gives 0 to n - 1; n must not be zero.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto written = [&](const std::string& file) -> fs::path {
        switch (pick(4)) {
            case 0: return "/h/" + file;
            case 1: return "/h/./" + file;
            case 2: return "/h//" + file;
            default: return "/h/" + file + "/";
        }
    };
    const CategoryKey keys[] = {CategoryKey::duplicates, CategoryKey::downloads, CategoryKey::largeFiles,
                                CategoryKey::docker};
    std::vector<ScanCategory> result;
    // At most 2 + 2 = 4 categories, as many as there are keys; a larger count would read past the
    // end of that array. The count is drawn once, before the first pass.
    for (std::size_t c = 0, count = 2 + pick(3); c < count; ++c) {
        std::vector<ScanItem> items;
        // At least one item per category, because the test takes a random number modulo the item
        // count.
        for (std::size_t n = 0, many = 1 + pick(7); n < many; ++n) {
            std::vector<fs::path> paths;
            // Drawn with repeats, so an item may offer the same file twice, perhaps in two
            // spellings.
            for (std::size_t p = 0, offered = pick(4); p < offered; ++p) paths.push_back(written(files[pick(files.size())]));
            const bool tool = paths.empty() && pick(2) == 0;
            items.push_back(item("item " + std::to_string(c) + "." + std::to_string(n), 1 + static_cast<std::int64_t>(pick(1000)),
                                 static_cast<Safety>(pick(3)), pick(2) == 0, pick(8) == 0,
                                 tool ? CleanVia::dockerPrune() : CleanVia::paths(), paths));
        }
        result.push_back(category(keys[c], "category " + std::to_string(c), std::move(items)));
    }
    return result;
}

// What must agree for each listed item. The paths are compared in order and as written:
// "/h/./Movies/a.mov" given back as "/h/Movies/a.mov" is a difference.
struct Listed {
    Uuid category;
    Uuid item;
    std::vector<fs::path> paths;
    std::int64_t bytes;
    Safety safety;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed(const std::vector<ScanCategory>& categories) {
    std::vector<Listed> out;
    for (const auto& c : categories)
        for (const auto& i : c.items) out.push_back({c.id, i.id, i.paths, i.bytes, i.safety});
    return out;
}

// Locked items are included, so a flag changed on one of them shows up as well.
std::vector<bool> flags(const std::vector<ScanCategory>& categories) {
    std::vector<bool> out;
    for (const auto& c : categories)
        for (const auto& i : c.items) out.push_back(i.selected);
    return out;
}

}  // namespace

TEST(SelectionCache, EveryStepOfARandomRunEqualsThePlainComputation) {
    World world;
    world.home = "/h";
    for (const unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        AppState state(world.services(), World::passive());
        // The model and the plain side start from the same result, ids included; the steps find
        // items by id on the plain side.
        std::vector<ScanCategory> expected = randomResult(random);
        state.setCategories(expected);
        EXPECT_EQ(state.safeAvailableBytes(), AppStateSelection::safeAvailableBytes(expected));

        for (int step = 0; step < 60; ++step) {
            const std::vector<ScanCategory>& shown = state.categories();
            const std::size_t c = random() % shown.size();
            const std::size_t i = random() % shown[c].items.size();
            std::string what;
            // Three of the eight values are ticks, so single changes make up the largest share of
            // a run.
            switch (random() % 8) {
                case 0:
                case 1:
                case 2:
                    what = "tick " + shown[c].items[i].title;
                    plain::toggle(expected, shown[c].id, shown[c].items[i].id);
                    state.toggle(shown[c].items[i], shown[c]);
                    break;
                case 3:
                    what = "Tümü on " + shown[c].name;
                    plain::setAll(expected, shown[c].id, true);
                    state.setAll(shown[c], true);
                    break;
                case 4:
                    what = "Hiçbiri on " + shown[c].name;
                    plain::setAll(expected, shown[c].id, false);
                    state.setAll(shown[c], false);
                    break;
                case 5:
                    what = "smart selection";
                    // Here the expected side uses the application's own helper, so this step
                    // checks what the model keeps afterwards, not the rule for choosing items.
                    AppStateSelection::selectSafeOnly(expected);
                    state.selectSafeOnly();
                    break;
                case 6: {
                    what = "a change that leaves the selection alone";
                    // The comparison is between the handles to the list, not its contents: an
                    // equal list built anew would fail.
                    const auto before = state.distinctSelection();
                    state.refreshDisk();
                    EXPECT_EQ(state.distinctSelection(), before) << "kept by identity";
                    break;
                }
                default:
                    what = "a new scan result";
                    // Coming in the middle of a run, a new result shows whether anything kept from
                    // the previous one survives.
                    expected = randomResult(random);
                    state.setCategories(expected);
                    break;
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            // Stops the test at the first difference, since later steps would start from two
            // different selections. The checks below go on, so one step reports each figure that
            // is wrong.
            ASSERT_EQ(flags(state.categories()), flags(expected));
            EXPECT_EQ(listed(*state.distinctSelection()), listed(plain::distinct(expected)));
            EXPECT_EQ(state.totalSelectedBytes(), plain::total(expected));
            EXPECT_EQ(state.archivableSelectedBytes(), plain::archivable(expected, "/h"));
            EXPECT_EQ(state.safeAvailableBytes(), AppStateSelection::safeAvailableBytes(expected));
            EXPECT_EQ(listed(AppStateSelection::distinctSelection(expected)), listed(plain::distinct(expected)))
                << "the helper without a kept index";
        }
    }
}
