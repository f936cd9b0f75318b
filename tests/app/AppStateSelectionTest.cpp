// Selection rules and byte totals, on the pure helper and through the model.
#include "app/AppStateSelection.h"

#include "AppStateWorld.h"

#include "engine/Scanner.h"
#include "platform/Paths.h"

#include <functional>
#include <limits>
#include <set>

using namespace appstate_test;
namespace Sel = AppStateSelection;

namespace {

// Two categories that between them hold safe, confirm and danger items, ticked and unticked, one
// locked, and two cleaned by a tool instead of by path. The arguments after the size are safety,
// selected and locked; the totals expected below show that an item given only a title and a size
// is safe, ticked and unlocked.
std::vector<ScanCategory> mixed() {
    return {
        category(CategoryKey::derivedData, "DerivedData",
                 {item("safe", 100), item("safe unselected", 10, Safety::safe, false),
                  item("locked safe selected", 1'000, Safety::safe, true, true),
                  item("confirm", 20, Safety::confirm, true)}),
        category(CategoryKey::docker, "Docker",
                 {item("prune", 500, Safety::safe, false, false, CleanVia::dockerPrune()),
                  item("erase", 50, Safety::safe, true, false, CleanVia::simctlErase()),
                  item("danger", 5, Safety::danger, false)}),
    };
}

}  // namespace

TEST(AppStateSelection, SafeOnlySelectsExactlyWhatItAnnouncedAndDropsToolCleans) {
    auto cats = mixed();
    // 100 is the plain safe item, 20 the confirm item and 50 the simulator erase. The locked
    // item's 1'000 stays out although its flag is set.
    EXPECT_EQ(Sel::totalSelectedBytes(cats), 100 + 20 + 50);
    // The announced figure looks at what could be ticked, not at what is: the unticked 10 counts,
    // while the 500 of the prune and the 50 of the erase do not, being no path cleans.
    EXPECT_EQ(Sel::safeAvailableBytes(cats), 100 + 10);
    Sel::selectSafeOnly(cats);
    // The figure announced beforehand must equal the total after the click, 110 on both sides, or
    // the user would be promised something else than gets cleaned.
    EXPECT_EQ(Sel::totalSelectedBytes(cats), Sel::safeAvailableBytes(cats));
    EXPECT_FALSE(cats[1].items[0].selected) << "a Docker prune is not a path clean";
    EXPECT_FALSE(cats[1].items[1].selected) << "nor a simulator erase";
    // The locked item started out ticked, so the safe selection actively clears its flag; toggle
    // and setAll leave such a flag as it is.
    EXPECT_FALSE(cats[0].items[2].selected) << "locked items are never selected";
    EXPECT_FALSE(cats[0].items[3].selected);
}

TEST(AppStateSelection, ToggleAndSetAllLeaveLockedAndVanishedItemsAlone) {
    auto cats = mixed();
    // A copy taken before any change, so the ids and the original flags stay at hand while cats is
    // altered.
    const ScanCategory first = cats[0];
    EXPECT_FALSE(Sel::toggle(cats, first.id, first.items[2].id)) << "locked";
    EXPECT_TRUE(cats[0].items[2].selected);
    // An id that matches nothing returns false and leaves the flags alone, which the check on the
    // first item below confirms.
    EXPECT_FALSE(Sel::toggle(cats, Uuid::random(), first.items[0].id)) << "category no longer there";
    EXPECT_FALSE(Sel::toggle(cats, first.id, Uuid::random())) << "item no longer there";
    EXPECT_TRUE(cats[0].items[0].selected);
    EXPECT_TRUE(Sel::toggle(cats, first.id, first.items[0].id));
    EXPECT_FALSE(cats[0].items[0].selected);

    EXPECT_TRUE(Sel::setAll(cats, first.id, false));
    EXPECT_TRUE(cats[0].items[2].selected) << "a locked item keeps its flag either way";
    EXPECT_FALSE(cats[0].items[3].selected);
    // The flag is cleared by hand so that the next call can show the other direction: ticking
    // everything does not tick a locked item.
    cats[0].items[2].selected = false;
    EXPECT_TRUE(Sel::setAll(cats, first.id, true));
    EXPECT_FALSE(cats[0].items[2].selected);
    EXPECT_TRUE(cats[0].items[0].selected && cats[0].items[1].selected && cats[0].items[3].selected);
    EXPECT_FALSE(Sel::setAll(cats, Uuid::random(), true));
}

TEST(AppStateSelection, ArchivableCountsOnlyPersonalFilesByTheirFirstPath) {
    const fs::path home = "/Users/a";
    // A path counts when it lies strictly below the home folder and its first component there is
    // neither Library nor a dot folder. "/Users/ab/x" would pass a plain text prefix test and must
    // not. With several paths the first alone decides, so Library before Movies fails and Movies
    // before Library counts. No path at all counts as nothing.
    const std::vector<std::pair<std::vector<fs::path>, bool>> cases = {
        {{"/Users/a/Movies/clip.mov"}, true},
        {{"/Users/a/Desktop"}, true},
        {{"/Users/a/Library/Caches/x"}, false},
        {{"/Users/a/Library"}, false},
        {{"/Users/a/.config/x"}, false},
        {{"/Users/a"}, false},
        {{"/Users/a/"}, false},
        {{"/Volumes/Disk/file"}, false},
        {{"/Users/ab/x"}, false},
        {{"/Users/a/Library/x", "/Users/a/Movies/clip.mov"}, false},
        {{"/Users/a/Movies/a.mov", "/Users/a/Library/x"}, true},
        {{}, false},
    };
    for (const auto& [paths, counts] : cases) {
        std::vector<ScanCategory> cats = {
            category(CategoryKey::largeFiles, "Büyük", {item("x", 7, Safety::confirm, true, false, CleanVia::paths(), paths)})};
        EXPECT_EQ(Sel::archivableSelectedBytes(cats, home), counts ? 7 : 0) << (paths.empty() ? "" : paths[0].string());
        EXPECT_EQ(Sel::archivableSelectedBytes(cats, "/Users/a/"), counts ? 7 : 0) << "home given with a slash";
        // Unticked and locked are tried separately: the tick is restored before locking, so the
        // second zero can only come from the lock.
        cats[0].items[0].selected = false;
        EXPECT_EQ(Sel::archivableSelectedBytes(cats, home), 0);
        cats[0].items[0].selected = true;
        cats[0].items[0].locked = true;
        EXPECT_EQ(Sel::archivableSelectedBytes(cats, home), 0);
    }
}

// An ISO in Downloads that is also among the largest files, and a duplicate group whose copies
// include it.
static std::vector<ScanCategory> isoOfferedTwice() {
    // The largest-files entry spells this path with "/./", so the entries match only if paths are
    // normalised before they are compared. The duplicate group's 1'738 bytes are two copies of
    // 869. The cases below address the categories by position: 0 duplicates, 1 downloads, 2
    // largest files, 3 Docker.
    const fs::path iso = "/h/Downloads/ubuntu.iso";
    return {
        category(CategoryKey::duplicates, "Duplike",
                 {item("kopyalar", 1'738, Safety::confirm, false, false, CleanVia::paths(),
                       {"/h/Desktop/ubuntu.iso", iso}),
                  item("video", 40, Safety::confirm, false, false, CleanVia::paths(), {"/h/Desktop/v.mp4"})}),
        category(CategoryKey::downloads, "İndirilenler",
                 {item("ubuntu.iso", 869, Safety::confirm, false, false, CleanVia::paths(), {iso}),
                  item("kurulum.deb", 3, Safety::safe, true, false, CleanVia::paths(), {"/h/Downloads/k.deb"})}),
        category(CategoryKey::largeFiles, "Büyük dosyalar",
                 {item("ubuntu.iso", 869, Safety::safe, false, false, CleanVia::paths(),
                       {"/h/Downloads/./ubuntu.iso"})}),
        // Offered as information only (like a virtual disk): locked, and rated most carefully.
        category(CategoryKey::docker, "Docker",
                 {item("disk", 869, Safety::danger, false, true, CleanVia::paths(), {iso})}),
    };
}

TEST(AppStateSelection, APathOfferedTwiceIsTickedTogetherCountedAndListedOnce) {
    struct Listed {
        std::string category;
        std::string title;
        std::int64_t bytes;
        Safety safety;
        std::size_t paths;
        bool operator==(const Listed&) const = default;
    };
    struct Case {
        const char* name;
        // Changes the list in place. It returns void because the ASSERT macros need that; a failed
        // one leaves only the lambda, and the comparisons after it still run.
        std::function<void(std::vector<ScanCategory>&)> act;
        std::int64_t total;
        std::vector<Listed> listed;
    };
    // Returns copies of both ids, so they do not refer into the list that the following call
    // changes.
    const auto id = [](const std::vector<ScanCategory>& c, std::size_t cat, std::size_t i) {
        return std::make_pair(c[cat].id, c[cat].items[i].id);
    };
    const Case cases[] = {
        {"ticked in Downloads: ticked among the largest files too, counted once under the careful rating",
         [&](auto& c) {
             // The file is rated confirm in Downloads, safe among the largest files and danger in
             // the locked Docker entry. The listing takes the strictest of the three, even though
             // the locked entry itself is not ticked. The total is 869 once plus the 3 bytes
             // ticked from the start.
             const auto [cat, it] = id(c, 1, 0);
             ASSERT_TRUE(Sel::toggle(c, cat, it));
             EXPECT_TRUE(c[2].items[0].selected);
             EXPECT_FALSE(c[3].items[0].selected) << "a locked item is never ticked";
         },
         869 + 3,
         {{"İndirilenler", "ubuntu.iso", 869, Safety::danger, 1},
          {"İndirilenler", "kurulum.deb", 3, Safety::safe, 1}}},
        {"ticked among the largest files with Tümü, unticked from Downloads: gone from both",
         [&](auto& c) {
             // Ticking a whole category also reaches the same path in other categories, and
             // unticking from either side clears both. What remains is the 3 bytes of kurulum.deb.
             ASSERT_TRUE(Sel::setAll(c, c[2].id, true));
             EXPECT_TRUE(c[1].items[0].selected);
             const auto [cat, it] = id(c, 1, 0);
             ASSERT_TRUE(Sel::toggle(c, cat, it));
             EXPECT_FALSE(c[2].items[0].selected);
         },
         3, {{"İndirilenler", "kurulum.deb", 3, Safety::safe, 1}}},
        {"a duplicate group holding the file takes it first: Downloads no longer lists it",
         [&](auto& c) {
             // The group stands in an earlier category and claims both of its paths. The Downloads
             // entry stays ticked but has no path left to contribute, so the total is 1'738 + 3.
             // The group is listed as danger because one of its paths is the file the Docker entry
             // rates so.
             const auto [cat, it] = id(c, 1, 0);
             ASSERT_TRUE(Sel::toggle(c, cat, it));
             const auto [dcat, dit] = id(c, 0, 0);
             ASSERT_TRUE(Sel::toggle(c, dcat, dit));
             EXPECT_TRUE(c[1].items[0].selected) << "a group of two paths is not the same thing as one of them";
         },
         1'738 + 3,
         {{"Duplike", "kopyalar", 1'738, Safety::danger, 2}, {"İndirilenler", "kurulum.deb", 3, Safety::safe, 1}}},
        {"a group after the file's first category keeps only its other copy, with that copy's share",
         [&](auto& c) {
             // After the rotation Downloads is at 0 and the group at 3, so Downloads claims the
             // file first. The group keeps one of two paths and half its size, 1'738 / 2 = 869.
             // Its rating falls back to confirm, since the path with the danger rating is no
             // longer part of it.
             std::rotate(c.begin(), c.begin() + 1, c.end());  // duplicates last
             const auto [cat, it] = id(c, 0, 0);
             ASSERT_TRUE(Sel::toggle(c, cat, it));
             const auto [dcat, dit] = id(c, 3, 0);
             ASSERT_TRUE(Sel::toggle(c, dcat, dit));
         },
         869 + 3 + 869,
         {{"İndirilenler", "ubuntu.iso", 869, Safety::danger, 1},
          {"İndirilenler", "kurulum.deb", 3, Safety::safe, 1},
          {"Duplike", "kopyalar", 869, Safety::confirm, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cats = isoOfferedTwice();
        c.act(cats);
        EXPECT_EQ(Sel::totalSelectedBytes(cats), c.total);
        // The paths all lie in visible folders below "/h", so the archivable figure must apply the
        // same counting and reach the same total.
        EXPECT_EQ(Sel::archivableSelectedBytes(cats, "/h"), c.total);
        std::vector<Listed> listed;
        // Flattened in the order returned, so the comparison also checks the order of categories
        // and items.
        for (const auto& category : Sel::distinctSelection(cats))
            for (const auto& i : category.items)
                listed.push_back({category.name, i.title, i.bytes, i.safety, i.paths.size()});
        EXPECT_EQ(listed, c.listed);
    }
    // Offered twice and safe in both: the smart selection's figure counts it once too.
    auto cats = isoOfferedTwice();
    // The largest-files entry is safe already, so now both unlocked offers are. The locked danger
    // entry for the same path does not keep the file out of the figure.
    cats[1].items[0].safety = Safety::safe;
    EXPECT_EQ(Sel::safeAvailableBytes(cats), 869 + 3);
}

TEST(AppStateSelection, SumsHoldAtTheLimits) {
    // Adding two such sizes would overflow a signed 64-bit integer, which is undefined behaviour
    // in C++, so the sums must stop at the maximum. The two paths differ on purpose: a shared path
    // would be counted once and never reach the limit.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::vector<ScanCategory> cats = {
        category(CategoryKey::largeFiles, "Büyük",
                 {item("a", max, Safety::safe, true, false, CleanVia::paths(), {"/h/a"}),
                  item("b", max, Safety::safe, true, false, CleanVia::paths(), {"/h/b"})})};
    EXPECT_EQ(Sel::totalSelectedBytes(cats), max);
    EXPECT_EQ(Sel::safeAvailableBytes(cats), max);
    EXPECT_EQ(Sel::archivableSelectedBytes(cats, "/h"), max);
}

TEST(AppStateSelection, CleanedNamesAndAutomaticCandidates) {
    auto cats = mixed();
    cats.push_back(category(CategoryKey::packageCaches, "Paket", {item("p", 1, Safety::safe, false)}));
    // "Paket" is missing because its only item is unticked; Docker is named on account of the
    // ticked simulator erase.
    EXPECT_EQ(Sel::cleanedNames(cats), (std::vector<std::string>{"DerivedData", "Docker"}));
    // Two filters apply: the category's key must be in the given set, which drops Docker, and
    // within a category only safe, unlocked items remain.
    const auto kept = Sel::automaticCandidates(cats, {CategoryKey::derivedData, CategoryKey::packageCaches});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].key, CategoryKey::derivedData);
    ASSERT_EQ(kept[0].items.size(), 2u) << "safe and unlocked only";
    EXPECT_EQ(kept[0].items[0].title, "safe");
    EXPECT_EQ(kept[0].items[1].title, "safe unselected");
    EXPECT_FALSE(kept[0].items[1].selected) << "the scan's own selection is kept";
    // The id is carried over, so a result can be matched with the category it came from.
    EXPECT_EQ(kept[0].id, cats[0].id);
    EXPECT_TRUE(Sel::automaticCandidates(cats, {}).empty());
}

TEST(AppStateSelection, ModelOperationsChangeItsCategoriesAndTotals) {
    World world;
    world.home = "/Users/a";
    AppState state(world.services(), World::passive());
    auto cats = mixed();
    // Only this item is given a path in the home's Movies folder, so the archivable figure below
    // is its 100 bytes, without the 20 of the ticked confirm item.
    cats[0].items[0].paths = {"/Users/a/Movies/m.mov"};
    state.setCategories(cats);
    int changes = 0;
    // Connected after setCategories, so the counter covers only the operations that follow.
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    EXPECT_EQ(state.archivableSelectedBytes(), 100) << "the model's own home decides";
    state.toggle(cats[0].items[2], cats[0]);
    EXPECT_EQ(changes, 0) << "a locked item: no change, no signal";
    state.toggle(cats[0].items[0], cats[0]);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.archivableSelectedBytes(), 0);
    state.setAll(cats[1], false);
    // The 100 was unticked by the toggle and the Docker category by setAll, which leaves the
    // confirm item's 20.
    EXPECT_EQ(state.totalSelectedBytes(), 20);
    state.selectSafeOnly();
    EXPECT_EQ(state.totalSelectedBytes(), state.safeAvailableBytes());
    // One signal each for the successful toggle, setAll and selectSafeOnly.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(state.iCloudAvailable());
    // Set after the model was built: the answer follows the current folder and is not fixed at
    // start.
    world.iCloudRoot = "/Users/a/Library/Mobile Documents/com~apple~CloudDocs";
    EXPECT_TRUE(state.iCloudAvailable());
}

// "Akıllı seçim" ticks what the largest-files search rated safe: a file whose path merely
// says logs, DeviceSupport or DerivedData in the user's own folders is not ticked, the same
// words in the logs, developer and cache folders are.
TEST(AppStateSelection, SmartSelectionTicksNoFileRatedSafeByANameOutsideItsPlace) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "home");
    const std::vector<std::string> usersOwn = {"Projects/ml/logs/checkpoint-0420.pt", "Documents/drone/logs/flight.bin",
                                               "Documents/survey/DeviceSupport/points.bin",
                                               "Projects/app/DerivedData/model.bin"};
    const std::vector<std::string> rebuildable = {"Library/Logs/app/server.log", "Library/Developer/Xcode/DerivedData/a.bin",
                                                  ".cache/tool/blob.bin"};
    for (const auto& rel : usersOwn) testfs::allocatedFile(home / rel, 6'000'000);
    for (const auto& rel : rebuildable) testfs::allocatedFile(home / rel, 6'000'000);

    // Each file is 6'000'000 bytes, above the 5'000'000 minimum, and seven files stay well below
    // the limit of 50.
    std::vector<ScanCategory> cats = {Scanner{home}.scanLargestFiles({home}, 5'000'000, 50)};
    // All seven must have been found first; a file the scan missed would otherwise pass as one
    // that was rightly left unticked.
    ASSERT_EQ(cats[0].items.size(), usersOwn.size() + rebuildable.size());
    Sel::selectSafeOnly(cats);
    std::set<std::string> ticked;
    for (const auto& item : cats[0].items)
        if (item.selected) ticked.insert(Paths::relativeToHome(item.paths.front(), home));
    EXPECT_EQ(ticked, std::set<std::string>(rebuildable.begin(), rebuildable.end()));
}
