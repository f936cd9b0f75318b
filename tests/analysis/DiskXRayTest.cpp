/*
 * Checks how the disk X-ray is put together, first from small hand-written maps and then by real
 * scans of temporary folders. The builder tests pass folder totals, growth and the applications'
 * size to fromIndex, or raw system figures to systemItems, and compare the lists that come back.
 * The report tests lay out a home and a system root, run Scanner::diskXRay on them and read the
 * same structure. Those scans go through the static DiskIndex, so each of these tests calls
 * invalidate before its first scan and after its last.
 */
#include "analysis/DiskXRay.h"

#include "engine/DiskIndex.h"
#include "engine/Scanner.h"
#include "platform/ByteFormat.h"
#include "platform/SystemPaths.h"
#include "platform/ThreadPriority.h"

#include "LinuxHome.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

namespace fs = std::filesystem;

namespace {

using Map = std::unordered_map<std::string, std::int64_t>;
const fs::path kHome = "/home/u";
const fs::path kApps = "/Applications";

// Tree keys are paths relative to the home folder and the values are finished totals. A parent's
// number is taken as given, not summed from its children, so a test can leave a gap between the
// two on purpose.
DiskXRay build(const Map& tree, const Map& growth = {}, std::int64_t appsBytes = 0) {
    return DiskXRay::fromIndex(PrefixSums(tree), growth, kHome, kApps, appsBytes);
}

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the contents.
std::vector<std::string> names(const std::vector<XRayEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// The pointer leads into the given vector and must not outlive it; null means no entry has that
// name.
const XRayEntry* find(const std::vector<XRayEntry>& entries, const std::string& name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const XRayEntry& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

// The last field is what separates a folder from the remainder item, as both can bear the same
// name.
XRayChild child(std::string name, std::int64_t bytes) { return XRayChild{std::move(name), bytes, false}; }
XRayChild remainder(std::int64_t bytes) { return XRayChild{"…diğer", bytes, true}; }

}  // namespace

TEST(DiskXRayBuilder, EveryThresholdTakesItsValueAndDropsOneByteLess) {
    // Each pair sits on both sides of a limit: 500 000 000 for a top line, 20 000 000 for a child
    // and 300 000 000 for a growth line.
    const DiskXRay x = build({{"In", 500'000'000},
                              {"Out", 499'999'999},
                              {"In/kid", 20'000'000},
                              {"In/small", 19'999'999}},
                             {{"g/in", 300'000'000}, {"g/out", 299'999'999}});
    // The applications line has no lower limit: with 0 bytes it is still listed, and its size puts
    // it last.
    EXPECT_EQ(names(x.top), (std::vector<std::string>{"In", "Uygulamalar"}));
    EXPECT_EQ(names(x.growth), std::vector<std::string>{"g/in"});
    // The total also takes in growth too small for a line: 300 000 000 + 299 999 999.
    EXPECT_EQ(x.growthTotal, 599'999'999);
    // 19 999 999 is no child of its own: it counts in the remainder.
    EXPECT_EQ(x.children.at("In"), (std::vector<XRayChild>{child("kid", 20'000'000), remainder(480'000'000)}));

    struct Case {
        std::int64_t update, swap;
        std::vector<std::string> lines;
    };
    // These limits are exclusive, unlike the ones above: exactly 1 000 000 000 bytes gives no
    // line, one byte more does.
    const Case cases[] = {
        {1'000'000'000, 1'000'000'000, {}},
        {1'000'000'001, 1'000'000'000, {"Bekleyen macOS güncellemesi"}},
        {1'000'000'000, 1'000'000'001, {"Takas alanı (swap)"}},
        {1'000'000'001, 1'000'000'001, {"Bekleyen macOS güncellemesi", "Takas alanı (swap)"}},
    };
    for (const auto& c : cases) {
        // The fields are the update folder, its size, the swap size and the snapshot listing. The
        // empty listing keeps a snapshot line out of the result.
        const auto items = DiskXRay::systemItems({"/System/Volumes/Update", c.update, c.swap, ""});
        EXPECT_EQ(names(items), c.lines) << c.update << " " << c.swap;
    }
}

TEST(DiskXRayBuilder, ChildrenAreCutAtThirtyWithAFlaggedRemainder) {
    Map tree{{"big", 31 * 50'000'000LL}};
    // Sizes fall from 50 000 030 for c100 to 50 000 000 for c130, so there are no ties and c130 is
    // the one that gets cut.
    for (int i = 0; i < 31; ++i) tree["big/c" + std::to_string(100 + i)] = 50'000'000 + (30 - i);
    tree["exact"] = 1'000'000'000;  // remainder equal to a fiftieth: no remainder item
    tree["exact/k"] = 980'000'000;
    tree["over"] = 1'000'000'001;  // one byte more: a remainder item
    tree["over/k"] = 980'000'000;
    tree["orphan/k"] = 30'000'000;  // parent missing from the index: total 0
    tree["…diğer"] = 25'000'000;    // a real folder of that name stays a folder
    const DiskXRay x = build(tree);

    const auto& big = x.children.at("big");
    // Stops the test here if the list is shorter, because big[29] below would read past its end.
    ASSERT_EQ(big.size(), 31u);
    EXPECT_EQ(big.front(), child("c100", 50'000'030));
    EXPECT_EQ(big[29], child("c129", 50'000'001));
    // The 30 kept children hold 30 × 50 000 000 plus 30 + 29 + … + 1 = 465 bytes. That leaves 49
    // 999 535, well above a fiftieth of the total (31 000 000), so the remainder is listed.
    EXPECT_EQ(big.back(), remainder(31 * 50'000'000LL - (30 * 50'000'000LL + 465)));
    EXPECT_EQ(x.children.at("exact"), std::vector<XRayChild>{child("k", 980'000'000)});
    EXPECT_EQ(x.children.at("over"), (std::vector<XRayChild>{child("k", 980'000'000), remainder(20'000'001)}));
    // A total of 0 less the child's 30 000 000 is negative, and a negative rest must not become an
    // item.
    EXPECT_EQ(x.children.at("orphan"), std::vector<XRayChild>{child("k", 30'000'000)});

    // The home folder's total is every first-level item, small ones included.
    const auto& home = x.children.at("");
    EXPECT_EQ(home.front(), child("big", 31 * 50'000'000LL));
    EXPECT_TRUE(std::find(home.begin(), home.end(), child("…diğer", 25'000'000)) != home.end());
    // A folder with nothing to list gets no key, so code that uses at() on this map has to know
    // the key exists: at() throws otherwise.
    EXPECT_FALSE(x.children.count("big/c100"));
}

TEST(DiskXRayBuilder, TopItemsNamesNotesDetailAndTheApplicationsLine) {
    // Desktopx/f is larger than any child of Desktop. It would lead Desktop's detail if children
    // were matched by plain text prefix instead of by whole folder names.
    const DiskXRay x = build({{".colima", 900'000'000},
                              {"Library", 800'000'000},
                              {"Desktop", 700'000'000},
                              {"Desktop/a", 10'000'000},
                              {"Desktop/b", 50'000'000},
                              {"Desktop/c", 40'000'000},
                              {"Desktop/d", 30'000'000},
                              {"Desktop/e", 20'000'000},
                              {"Desktop/e/deeper", 20'000'000},
                              {"Desktopx/f", 90'000'000}},
                             {}, 750'000'000);
    // The applications line is sorted among the folders by size: 750 000 000 falls between Library
    // and Desktop. The suffix for a hidden folder goes into the shown name only; the url below
    // keeps the real one.
    EXPECT_EQ(names(x.top), (std::vector<std::string>{".colima (gizli)", "Library", "Uygulamalar", "Desktop"}));
    const XRayEntry& colima = x.top[0];
    EXPECT_EQ(colima.url, kHome / ".colima");
    EXPECT_EQ(colima.note,
              "Docker (Colima) sanal diski — içinden silsen de kendiliğinden küçülmez. Docker kategorisinden temizle.");
    EXPECT_EQ(colima.action, XRayAction::showInFinder(kHome / ".colima"));
    EXPECT_EQ(x.top[1].note, "Uygulama verileri — en büyük klasörler kategorisinden detaylı bak");
    const XRayEntry& apps = x.top[2];
    EXPECT_EQ(apps.url, kApps);
    EXPECT_EQ(apps.bytes, 750'000'000);
    EXPECT_EQ(apps.note, "Kurulu programlar — kullanmadıklarını Çöp Kutusu'na at");
    EXPECT_EQ(apps.action, XRayAction::showInFinder(kApps));
    const XRayEntry& desktop = x.top[3];
    EXPECT_EQ(desktop.note, "");
    // Only the three largest direct children are named, in falling size, though the tree lists
    // them in another order; e with 20 000 000 and a with 10 000 000 drop out.
    EXPECT_EQ(desktop.detail, "b " + ByteFormat::format(50'000'000) + " · c " + ByteFormat::format(40'000'000) +
                                  " · d " + ByteFormat::format(30'000'000));
    // The same entries for a screen that writes the sizes in its own language.
    EXPECT_EQ(desktop.detailParts, (std::vector<std::pair<std::string, std::int64_t>>{
                                       {"b", 50'000'000}, {"c", 40'000'000}, {"d", 30'000'000}}));
    EXPECT_EQ(colima.detail, "");
    EXPECT_TRUE(colima.detailParts.empty());
}

TEST(DiskXRayBuilder, TwelveLargerItemsPushTheApplicationsLineOut) {
    Map tree;
    // Sizes run from 600 000 000 to 600 000 011, so the applications line with 599 999 999 comes
    // thirteenth and the limit of twelve cuts it.
    for (int i = 0; i < 12; ++i) tree["item" + std::to_string(i)] = 600'000'000 + i;
    const DiskXRay x = build(tree, {}, 599'999'999);
    EXPECT_EQ(x.top.size(), 12u);
    EXPECT_EQ(find(x.top, "Uygulamalar"), nullptr);
    // Proves the order is by size: by name, item0 would come first.
    EXPECT_EQ(x.top.front().name, "item11");

    // Eleven folders leave the twelfth place free, and the same applications size now makes the
    // list.
    tree.erase("item0");
    EXPECT_EQ(build(tree, {}, 599'999'999).top.back().name, "Uygulamalar");
}

TEST(DiskXRayBuilder, AnEmptyIndexGivesOnlyTheApplicationsLine) {
    const DiskXRay x = build({}, {}, 0);
    EXPECT_EQ(names(x.top), std::vector<std::string>{"Uygulamalar"});
    EXPECT_EQ(x.top[0].bytes, 0);
    EXPECT_TRUE(x.growth.empty());
    EXPECT_EQ(x.growthTotal, 0);
    // Not even the home folder's own key "" is made when there is nothing to list.
    EXPECT_TRUE(x.children.empty());
}

TEST(DiskXRayBuilder, GrowthLinesKeepTheirPathAndTakeTheFirstMatchingNote) {
    // Matching ignores case, as desktop/x shows. Where a path fits more than one note the order of
    // the rules decides: Movies/CACHE is named like a cache but gets the project note.
    const std::pair<std::string, std::string> cases[] = {
        {"Library/Containers/com.x/Data/vm_bundles", "Claude uygulamasının sanal makinesi — uygulama yönetir"},
        {".config/claude-code-vm", "Claude uygulamasının sanal makinesi — uygulama yönetir"},
        {".colima/_lima/disk", "Docker sanal diski büyüyor"},
        {"Movies/CACHE", "Aktif bir proje — bitince ara dosyaları Video üretim artıkları'nda görünür"},
        {"desktop/x", "Aktif bir proje — bitince ara dosyaları Video üretim artıkları'nda görünür"},
        {"Documents/y", "Aktif bir proje — bitince ara dosyaları Video üretim artıkları'nda görünür"},
        {"Library/Caches/z", "Önbellek — yeniden oluşur"},
        {"Projects/w", ""},
    };
    Map growth;
    std::int64_t size = 400'000'000;
    // Each size is one byte smaller than the last, from 400 000 000 down, so the sorted result
    // comes back in the order of the cases and can be compared by index.
    for (const auto& [path, note] : cases) growth[path] = size--;
    const DiskXRay x = build({}, growth);
    ASSERT_EQ(x.growth.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(x.growth[i].name, cases[i].first);
        EXPECT_EQ(x.growth[i].note, cases[i].second) << cases[i].first;
        EXPECT_EQ(x.growth[i].url, kHome / cases[i].first);
    }
    EXPECT_EQ(x.growth[2].name, ".colima/_lima/disk");  // no " (gizli)" here

    // Five more entries above the limit make 13 candidates, and the list is cut at 10.
    for (int i = 0; i < 5; ++i) growth["more" + std::to_string(i)] = 350'000'000;
    EXPECT_EQ(build({}, growth).growth.size(), 10u);
}

TEST(DiskXRayBuilder, SnapshotLinesAreCounted) {
    // Only lines naming a com.apple snapshot count: two from Time Machine and one from a system
    // update make 3, while the blank line and "other" are passed over. A listing without such a
    // line gives no entry at all.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"com.apple.TimeMachine.1\ncom.apple.TimeMachine.2\n\nother\ncom.apple.os.update-3\n",
         {"Yerel anlık görüntüler (3)"}},
        {"Snapshots for disk /:\nnothing\n", {}},
        {"", {}},
    };
    for (const auto& [output, expected] : cases) {
        const auto items = DiskXRay::systemItems({"/u", 0, 0, output});
        EXPECT_EQ(names(items), expected);
        // The listing holds neither sizes nor a place to open, so the entry reports 0 bytes and
        // has no url and no action.
        if (!items.empty()) {
            EXPECT_EQ(items[0].bytes, 0);
            EXPECT_FALSE(items[0].url);
            EXPECT_FALSE(items[0].action);
        }
    }
}

TEST(DiskXRayReport, RunsOnTheIndexAndTheSystemLocations) {
    testfs::TempDir home("home");
    testfs::TempDir root("root");
    // Big enough to be listed as a child of the folders above it, but far below the limit for a
    // top line. That is why x.top holds the applications alone.
    testfs::writeFile(home / "Projects/a/b/big", 21'000'000);
    const auto app = testfs::writeFile(root / "Applications/Tool.app/tool", 5000);
    testfs::writeFile(root / "private/var/vm/swapfile0", 5000);
    // The shell's printf turns the \n sequences into line breaks, giving three com.apple lines and
    // one that must not count. The script needs the execute bit set below, or it could not be
    // started.
    testfs::writeText(root / "usr/bin/tmutil", "#!/bin/sh\nprintf 'com.apple.a\\ncom.apple.b\\nx\\ncom.apple.c\\n'\n");
    ::chmod((root / "usr/bin/tmutil").c_str(), 0755);
    // While this object lives, system locations are looked up under the temporary root, so the
    // tool, the swap file and the Applications folder all come from there.
    const SystemPaths::ScopedOverride fake(root.path(), std::nullopt);
    // An index left by an earlier test would describe another home; the call after the scan keeps
    // this one from reaching the next test.
    DiskIndex::invalidate();

    std::vector<std::string> progress;
    const DiskXRay x = Scanner{home.path()}.diskXRay([&](const std::string& t) { progress.push_back(t); });
    DiskIndex::invalidate();

    EXPECT_EQ(progress, (std::vector<std::string>{"Disk röntgeni: ev dizini ölçülüyor…",
                                                  "Disk röntgeni: Uygulamalar ölçülüyor…",
                                                  "Disk röntgeni: sistem kalemleri…"}));
    ASSERT_EQ(names(x.top), std::vector<std::string>{"Uygulamalar"});
    // The line shows the space the file takes on disk, which can differ from the 5000 bytes
    // written.
    EXPECT_EQ(x.top[0].bytes, testfs::allocated(app));
    EXPECT_EQ(x.top[0].url, root / "Applications");
    // The swap file is far below its limit, so the snapshots are the only system line.
    EXPECT_EQ(names(x.system), std::vector<std::string>{"Yerel anlık görüntüler (3)"});
    EXPECT_EQ(x.children.at("Projects/a").front().name, "b");
    EXPECT_GT(x.scannedAt.time_since_epoch().count(), 0);
}

// The X-ray is half of every scan and its home index keeps every core busy: it is built below
// the priority of the thread that asked (the window's), which stays as it was.
TEST(DiskXRayReport, TheHomeIndexIsBuiltBelowTheCallersPriority) {
    testfs::TempDir home("home");
    testfs::TempDir root("root");
    testfs::writeFile(home / "Projects/a/big", 2'000'000);
    const SystemPaths::ScopedOverride fake(root.path(), std::nullopt);
    const int caller = ThreadPriority::current();
    // Atomic because the hook may run on a thread other than the test's. If the hook is never
    // called, -100 stays and the comparison below fails.
    std::atomic<int> building{-100};
    DiskIndex::invalidate();
    DiskIndex::setBuildHook([&] { building = ThreadPriority::current(); });
    const DiskXRay x = Scanner{home.path()}.diskXRay();
    // The hook refers to a local variable, so it has to be removed before this test returns.
    DiskIndex::setBuildHook({});
    DiskIndex::invalidate();
    // A higher number means a lower priority. The build runs backgroundSteps beyond the process's
    // own value, and the minimum keeps a process that already runs low from going past
    // lowestPriority.
    EXPECT_EQ(building.load(),
              std::min(ThreadPriority::lowestPriority, ThreadPriority::process() + ThreadPriority::backgroundSteps));
    EXPECT_EQ(ThreadPriority::current(), caller);
    EXPECT_GT(x.scannedAt.time_since_epoch().count(), 0);
}

namespace {

// What `du -s -B1` reports for a folder, less the blocks of the folders themselves (the X-ray
// counts files only). du counts every hard-linked file once.
std::int64_t duOfFiles(const fs::path& folder) {
    std::string command = "du -s -B1 '" + folder.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    long long bytes = -1;
    // du prints the size before the path, so one number is enough. Unreadable output leaves -1,
    // which makes the result negative and equal to no real size.
    if (std::fscanf(pipe, "%lld", &bytes) != 1) bytes = -1;
    ::pclose(pipe);
    // The iterator does not return the folder it starts from, so that folder's own blocks are
    // added first. The loop skips links to folders, because is_directory follows them.
    std::int64_t folders = testfs::allocated(folder);
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_directory() && !e.is_symlink()) folders += testfs::allocated(e.path());
    return bytes - folders;
}

}  // namespace

// A cargo build folder hard-links every build-script binary under two names; the X-ray must
// show the project at the size du shows, not with every such binary twice.
TEST(DiskXRayReport, HardLinkedBuildBinariesCountOnce) {
    testfs::TempDir home("home");
    testfs::TempDir root("root");
    const fs::path build = home / "work/proj/target/debug/build/foo-1a2b";
    // Counted once, the binary alone lifts target over the 20 000 000 limit for a child; counted
    // under both names, target would show about 60 000 000.
    const auto binary = testfs::allocatedFile(build / "build-script-build", 30'000'000);
    fs::create_hard_link(binary, build / "build_script_build-1a2b");
    testfs::writeFile(home / "work/proj/src/main.rs", 3000);
    const SystemPaths::ScopedOverride fake(root.path(), std::nullopt);
    DiskIndex::invalidate();
    const DiskXRay x = Scanner{home.path()}.diskXRay();
    DiskIndex::invalidate();

    const auto& children = x.children.at("work/proj");
    const auto target = std::find_if(children.begin(), children.end(), [](const XRayChild& c) { return c.name == "target"; });
    ASSERT_NE(target, children.end());
    EXPECT_EQ(target->bytes, duOfFiles(home / "work/proj/target"));
    // This check does not depend on du: both names lead to the same blocks, so one file's space is
    // the whole folder's total.
    EXPECT_EQ(target->bytes, testfs::allocated(binary));
}

// On a Linux home the applications a user installed are AppImages (see LinuxHome.h): the
// applications line measures them beside /Applications, and with no /Applications it shows
// where they lie.
TEST(DiskXRayReport, TheApplicationsLineMeasuresTheUsersAppImages) {
    LinuxHome h;
    DiskIndex::invalidate();
    const DiskXRay x = Scanner{h.home}.diskXRay();
    const auto apps = std::find_if(x.top.begin(), x.top.end(), [](const XRayEntry& e) { return e.name == "Uygulamalar"; });
    ASSERT_NE(apps, x.top.end());
    EXPECT_EQ(apps->bytes, testfs::allocated(h.appImage));
    EXPECT_EQ(apps->url, h.appImage.parent_path());

    // There is no invalidate between the two scans: an Applications folder that appears later must
    // show in the next result all the same.
    testfs::writeFile(h.root / "Applications/Tool.app/tool", 5000);
    const DiskXRay both = Scanner{h.home}.diskXRay();
    DiskIndex::invalidate();
    const auto line = std::find_if(both.top.begin(), both.top.end(), [](const XRayEntry& e) { return e.name == "Uygulamalar"; });
    ASSERT_NE(line, both.top.end());
    EXPECT_EQ(line->bytes, testfs::allocated(h.appImage) + Scanner::dirSize(h.root / "Applications"));
    // Once Applications exists the line opens that folder, although its bytes still include the
    // AppImage that lies elsewhere.
    EXPECT_EQ(line->url, h.root / "Applications");
}

// On a Turkish desktop ~/Videolar is the videos folder and ~/İndirilenler the downloads: the
// notes a Mac home's Movies and Downloads get are theirs.
TEST(DiskXRayBuilder, TheDesktopsOwnFolderNamesGetTheNotesOfTheMacNames) {
    testfs::TempDir home("home");
    // The localized names are read from this file, so the test needs a home that exists on disk
    // instead of kHome.
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\nXDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n");
    const Map tree = {{"Videolar", 900'000'000}, {"İndirilenler", 800'000'000}, {"Movies", 700'000'000}};
    const Map growth = {{"Videolar/Kurgu", 400'000'000}};
    const DiskXRay x = DiskXRay::fromIndex(PrefixSums(tree), growth, home.path(), kApps, 0);
    ASSERT_EQ(names(x.top), (std::vector<std::string>{"Videolar", "İndirilenler", "Movies", "Uygulamalar"}));
    EXPECT_EQ(x.top[0].note, "Video projeleri — Video üretim artıkları kategorisi bitmiş projelerin ara dosyalarını bulur");
    EXPECT_EQ(x.top[1].note, "İndirilenler — İndirilenler kategorisinden bak");
    // The Mac name keeps its note even when the desktop names another videos folder.
    EXPECT_EQ(x.top[2].note, x.top[0].note);
    ASSERT_EQ(x.growth.size(), 1u);
    EXPECT_EQ(x.growth[0].note, "Aktif bir proje — bitince ara dosyaları Video üretim artıkları'nda görünür");
}
