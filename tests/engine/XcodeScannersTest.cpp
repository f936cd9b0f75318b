/*
 * Builds fake homes with files of chosen sizes and checks which Xcode leftovers Scanner offers
 * from them, with what rating and through which paths. Each test works in a temporary home, so the
 * machine's own Library folder plays no part. The test itself says whether a build is running: as
 * a flag for DerivedData, and as a callback for the simulator scan, which lets a test count how
 * often the question is asked. The last test turns the question round and checks which categories
 * a given home cannot fill at all.
 */
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace {

// All of these are relative to the home, so each test joins them to its own temporary one.
const fs::path derivedData = "Library/Developer/Xcode/DerivedData";
const fs::path archivesRoot = "Library/Developer/Xcode/Archives";
const fs::path deviceSupport = "Library/Developer/Xcode/iOS DeviceSupport";
const fs::path simCaches = "Library/Developer/CoreSimulator/Caches";
const fs::path devices = "Library/Developer/CoreSimulator/Devices";

// Keeps the order of the items, so comparing the result also checks how the scan sorted them.
std::vector<std::string> titles(const ScanCategory& c) {
    std::vector<std::string> out;
    for (const auto& i : c.items) out.push_back(i.title);
    return out;
}

// For comparing paths that come from a folder listing, whose order the file system does not
// promise.
std::vector<fs::path> sorted(std::vector<fs::path> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// An archive bundle with `bytes` of content, made now (its birth time orders the group).
fs::path makeArchive(const fs::path& home, const std::string& dated, const std::string& name, std::uint64_t bytes) {
    const fs::path bundle = testfs::makeDir(home / archivesRoot / dated / name);
    // The bundle folder exists even for 0 bytes, which gives the Archives test an archive with
    // nothing in it.
    if (bytes > 0) testfs::writeFile(bundle / "Products/app", bytes);
    // File-system timestamps are coarse (a kernel tick); keep successive bundles apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return bundle;
}

}  // namespace

TEST(DerivedData, EntriesFromFiveMegabytesSortedLargestFirst) {
    testfs::TempDir home("home");
    // The sizes sit on both sides of 5 000 000: 4 900 000 stays below even after rounding up to
    // whole 4096-byte blocks (4 902 912), while 5 000 001 is just enough.
    testfs::allocatedFile(home / derivedData / "Small-abc/Build/x", 4'900'000);
    testfs::allocatedFile(home / derivedData / "Mid-def/Build/x", 5'000'001);
    testfs::allocatedFile(home / derivedData / "Big-ghi/Index/x", 9'000'000);
    testfs::allocatedFile(home / derivedData / ".Hidden/x", 7'000'000);

    const ScanCategory c = Scanner{home.path()}.scanDerivedData(false);
    EXPECT_EQ(c.key, CategoryKey::derivedData);
    EXPECT_EQ(c.name, "Xcode DerivedData");
    EXPECT_EQ(c.icon, "hammer");
    EXPECT_EQ(c.explanation, "Derleme ara çıktıları. Yeniden üretilir; her build'de tekrar oluşur.");
    // 9 000 000, 7 000 000, then 5 000 001. A leading dot does not exclude an entry, and Small-abc
    // is left out.
    EXPECT_EQ(titles(c), (std::vector<std::string>{"Big-ghi", ".Hidden", "Mid-def"}));
    const ScanItem& big = c.items[0];
    EXPECT_EQ(big.subtitle, "DerivedData");
    EXPECT_EQ(big.paths, std::vector<fs::path>{home / derivedData / "Big-ghi"});
    EXPECT_EQ(big.bytes, Scanner::dirSize(home / derivedData / "Big-ghi"));
    EXPECT_TRUE(big.cleanVia.isPaths());
    EXPECT_EQ(big.policy, DeletePolicy::permanent);
    EXPECT_EQ(big.note, "");
}

TEST(DerivedData, RatingFollowsTheBuildFlag) {
    testfs::TempDir home("home");
    testfs::allocatedFile(home / derivedData / "A/x", 6'000'000);
    testfs::allocatedFile(home / derivedData / "B/x", 8'000'000);
    struct Case {
        bool building;
        Safety safety;
        bool selected;
        std::optional<std::string> reason;
    };
    // With no build the entries are safe and preselected. A running build turns every one of them
    // to danger, deselects and locks it, and gives the reason; without a lock the reason is
    // nullopt, not an empty text.
    for (const Case& k : {Case{false, Safety::safe, true, std::nullopt},
                          Case{true, Safety::danger, false, "Bir build çalışıyor — bittiğinde temizle"}}) {
        const ScanCategory c = Scanner{home.path()}.scanDerivedData(k.building);
        ASSERT_EQ(c.items.size(), 2u);
        for (const ScanItem& i : c.items) {
            EXPECT_EQ(i.safety, k.safety) << k.building;
            EXPECT_EQ(i.selected, k.selected) << k.building;
            EXPECT_EQ(i.locked, k.building);
            EXPECT_EQ(i.lockReason, k.reason);
        }
    }
}

TEST(XcodeScanners, HomeWithoutDeveloperFolderGivesThreeEmptyCategories) {
    testfs::TempDir home("home");
    int probes = 0;
    const Scanner s{home.path()};
    EXPECT_TRUE(s.scanDerivedData(false).items.empty());
    const ScanCategory archives = s.scanArchives();
    EXPECT_EQ(archives.key, CategoryKey::archives);
    EXPECT_EQ(archives.name, "Xcode Archives (eski sürümler)");
    EXPECT_EQ(archives.icon, "archivebox");
    EXPECT_TRUE(archives.items.empty());
    // The callback counts its calls and answers true, since the count is at least 1 after the
    // increment. With no Devices folder to offer, the scan must finish without calling it.
    const ScanCategory sim = s.scanSimulator([&] { return ++probes > 0; });
    EXPECT_EQ(sim.key, CategoryKey::simulator);
    EXPECT_EQ(sim.name, "Simülatör & cihaz desteği");
    EXPECT_EQ(sim.icon, "iphone");
    EXPECT_TRUE(sim.items.empty());
    EXPECT_EQ(probes, 0);
}

TEST(Archives, OlderArchivesOfEachAppAreOfferedNewestKept) {
    testfs::TempDir home("home");
    // Oldest first: creation order is the archives' date order.
    const auto myAppOld = makeArchive(home.path(), "2024-03-15", "MyApp 3-15-24, 10.22.xcarchive", 300'000);
    // Both names must reduce to the key MyApp: cutting at the first digit leaves "MyApp " and
    // "MyApp build ", so the trailing space and the word build have to go as well. The three
    // My_Tool names below check the same with a dash, an underscore and a capital B.
    const auto myAppNew = makeArchive(home.path(), "2024-03-20", "MyApp build 12.xcarchive", 100'000);
    const auto toolA = makeArchive(home.path(), "2024-01-01", "My_Tool-2.xcarchive", 50'000);
    const auto toolB = makeArchive(home.path(), "2024-01-02", "My_Tool_Build7.xcarchive", 60'000);
    makeArchive(home.path(), "2024-01-03", "My_Tool 3.xcarchive", 70'000);
    // The key cuts at the first digit: names starting with one share the empty key.
    const auto digitA = makeArchive(home.path(), "2024-02-01", "3D Viewer.xcarchive", 20'000);
    // Newer than 3D Viewer in the group with the empty key, so this one is kept and 3D Viewer is
    // offered.
    makeArchive(home.path(), "2024-02-02", "42.xcarchive", 20'000);
    // Alone in its group, an empty older one, wrong letter case, outside a dated folder.
    makeArchive(home.path(), "2024-04-01", "Solo 1.xcarchive", 40'000);
    // Older than Zero 2 and so a candidate, but it would free nothing; no item may appear for this
    // group.
    makeArchive(home.path(), "2024-04-02", "Zero 1.xcarchive", 0);
    makeArchive(home.path(), "2024-04-03", "Zero 2.xcarchive", 40'000);
    makeArchive(home.path(), "2024-04-04", "Caps 1.XCARCHIVE", 40'000);
    makeArchive(home.path(), "2024-04-05", "Caps 2.XCARCHIVE", 40'000);
    // Lies directly in the archives root, not in a dated folder, so it must not pair up with Loose
    // 2, which then stays alone in its group.
    testfs::writeFile(home / archivesRoot / "Loose 1.xcarchive/app", 40'000);
    makeArchive(home.path(), "2024-04-06", "Loose 2.xcarchive", 40'000);
    testfs::writeFile(home / archivesRoot / "notes.txt", 10);  // a plain file: not listable, passed over
    testfs::writeFile(home / archivesRoot / "2024-04-06/readme.txt", 10);

    const ScanCategory c = Scanner{home.path()}.scanArchives();
    // One item per group with something to offer, not one per archive. The offered sizes fall from
    // about 300 000 through 110 000 (50 000 + 60 000) to 20 000.
    ASSERT_EQ(c.items.size(), 3u) << ::testing::PrintToString(titles(c));

    const ScanItem& myApp = c.items[0];
    EXPECT_EQ(myApp.title, "MyApp");
    EXPECT_EQ(myApp.subtitle, "1 eski arşiv · en yenisi korunur");
    EXPECT_EQ(myApp.paths, std::vector<fs::path>{myAppOld});
    // Counts the offered archive only; the 100 000 bytes of the kept one are not part of what
    // cleaning frees.
    EXPECT_EQ(myApp.bytes, Scanner::dirSize(myAppOld));
    EXPECT_EQ(myApp.safety, Safety::confirm);
    // Unlike DerivedData, which is deleted permanently and preselected, archives go to the trash
    // and wait for the user to select them.
    EXPECT_EQ(myApp.policy, DeletePolicy::trash);
    EXPECT_FALSE(myApp.selected);
    EXPECT_FALSE(myApp.locked);
    EXPECT_TRUE(myApp.cleanVia.isPaths());
    EXPECT_EQ(myApp.note, "");

    const ScanItem& tool = c.items[1];
    EXPECT_EQ(tool.title, "My_Tool");
    EXPECT_EQ(tool.subtitle, "2 eski arşiv · en yenisi korunur");
    // My_Tool 3 was created last and is the one kept, so it must not be among the paths.
    EXPECT_EQ(tool.paths, (std::vector<fs::path>{toolB, toolA}));  // newest first
    EXPECT_EQ(tool.bytes, Scanner::dirSize(toolA) + Scanner::dirSize(toolB));

    const ScanItem& digits = c.items[2];
    EXPECT_EQ(digits.title, "");
    EXPECT_EQ(digits.paths, std::vector<fs::path>{digitA});
}

TEST(Simulator, FoldersAboveTheirThresholdsWithTheirEntriesAsPaths) {
    testfs::TempDir home("home");
    // Two versions in one folder make a single item: their sizes add up to about 30 000 000, and
    // each version becomes a path of its own.
    testfs::allocatedFile(home / deviceSupport / "17.2 (21C62)/Symbols/a", 15'000'000);
    testfs::allocatedFile(home / deviceSupport / "17.3 (21D50)/Symbols/a", 15'000'000);
    testfs::allocatedFile(home / simCaches / "dyld/x", 19'000'000);  // not above 20 000 000
    // Together with the 290 000 000 bytes in SmallDevicesFolderStartsNoBuildProbe, this brackets
    // the size from which device data is offered.
    testfs::allocatedFile(home / devices / "A1/data/app", 310'000'000);

    int probes = 0;
    const ScanCategory c = Scanner{home.path()}.scanSimulator([&] {
        ++probes;
        return false;
    });
    // The Devices folder is large enough to be offered, so the scan has to know whether a build
    // runs, and it asks just once.
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(c.explanation, "iOS DeviceSupport ve simülatör cache'i. Gerektiğinde yeniden oluşur.");
    ASSERT_EQ(titles(c), (std::vector<std::string>{"Simülatör cihaz verileri", "iOS DeviceSupport"}));

    const ScanItem& dev = c.items[0];
    EXPECT_EQ(dev.subtitle, "yüklü uygulamalar + veri — sıfırlanır, cihazlar kalır");
    // The folder itself, not its entries as for device support below: this item is cleaned through
    // simctlErase and not by deleting paths.
    EXPECT_EQ(dev.paths, std::vector<fs::path>{home / devices});
    EXPECT_EQ(dev.bytes, Scanner::dirSize(home / devices));
    EXPECT_EQ(dev.safety, Safety::confirm);
    EXPECT_FALSE(dev.selected);
    EXPECT_FALSE(dev.locked);
    EXPECT_EQ(dev.cleanVia, CleanVia::simctlErase());

    const ScanItem& ds = c.items[1];
    EXPECT_EQ(ds.subtitle, "cihaz bağlayınca yeniden oluşur");
    EXPECT_EQ(sorted(ds.paths), sorted({home / deviceSupport / "17.2 (21C62)", home / deviceSupport / "17.3 (21D50)"}));
    EXPECT_EQ(ds.bytes, Scanner::dirSize(home / deviceSupport));
    EXPECT_EQ(ds.safety, Safety::safe);
    EXPECT_TRUE(ds.selected);
    EXPECT_TRUE(ds.cleanVia.isPaths());
    EXPECT_EQ(ds.policy, DeletePolicy::permanent);
}

TEST(Simulator, CachesItemAndDevicesLockedWhileABuildRuns) {
    testfs::TempDir home("home");
    testfs::allocatedFile(home / simCaches / "dyld/x", 25'000'000);
    testfs::allocatedFile(home / devices / "A1/data/app", 310'000'000);

    const ScanCategory c = Scanner{home.path()}.scanSimulator([] { return true; });
    ASSERT_EQ(titles(c), (std::vector<std::string>{"Simülatör cihaz verileri", "CoreSimulator Caches"}));
    // The lock applies to the device data alone; the caches item stays available during a build.
    // The rating remains confirm here, whereas DerivedData entries change to danger.
    EXPECT_TRUE(c.items[0].locked);
    EXPECT_EQ(c.items[0].lockReason, "Bir build/simülatör çalışıyor");
    EXPECT_EQ(c.items[0].safety, Safety::confirm);
    EXPECT_FALSE(c.items[0].selected);
    EXPECT_EQ(c.items[1].subtitle, "simülatör cache'i");
    EXPECT_EQ(c.items[1].paths, std::vector<fs::path>{home / simCaches / "dyld"});
    EXPECT_FALSE(c.items[1].locked);
}

TEST(Simulator, SmallDevicesFolderStartsNoBuildProbe) {
    testfs::TempDir home("home");
    // Below the size at which device data is offered. The probe must come after the size check, so
    // a small folder costs no look at the running processes.
    testfs::allocatedFile(home / devices / "A1/data/app", 290'000'000);
    int probes = 0;
    const ScanCategory c = Scanner{home.path()}.scanSimulator([&] { return ++probes > 0; });
    EXPECT_TRUE(c.items.empty());
    EXPECT_EQ(probes, 0);
}

TEST(Simulator, UnlistableFolderIsItsOwnPath) {
    testfs::TempDir home("home");
    // A plain file where the folder should be: measured as a whole, cannot be listed.
    testfs::allocatedFile(home / deviceSupport, 21'000'000);
    const ScanCategory c = Scanner{home.path()}.scanSimulator([] { return false; });
    ASSERT_EQ(c.items.size(), 1u);
    // With no entries to list, the scan falls back to the measured path itself, so the item does
    // not show a size with nothing behind it to clean.
    EXPECT_EQ(c.items[0].paths, std::vector<fs::path>{home / deviceSupport});
}

// The settings leave out a category only when it can find nothing here: all of its folders are
// Mac places and none exists. A home with just one of a category's folders keeps it listed, as
// does a folder that is only a dangling link; every other category is always listed.
TEST(XcodeScanners, OnlyCategoriesWhoseEveryMacFolderIsMissingFindNothingHere) {
    struct Row {
        const char* what;
        std::vector<fs::path> folders;  // made below the home
        std::vector<fs::path> links;    // dangling links made there
        // Set only in a row without folders or links, because Library cannot be a file and also
        // hold them.
        bool libraryIsAFile;
        std::set<CategoryKey> findNothing;
    };
    const std::set<CategoryKey> xcode{CategoryKey::derivedData, CategoryKey::archives, CategoryKey::simulator};
    const std::vector<Row> rows = {
        {"a Linux home", {".cache", "Documents"}, {}, false, xcode},
        {"~/Library without Developer", {"Library/Caches"}, {}, false, xcode},
        {"~/Library is a file", {}, {}, true, xcode},
        {"DerivedData only", {derivedData}, {}, false, {CategoryKey::archives, CategoryKey::simulator}},
        {"Archives only", {archivesRoot}, {}, false, {CategoryKey::derivedData, CategoryKey::simulator}},
        {"one of the simulator's three", {devices}, {}, false, {CategoryKey::derivedData, CategoryKey::archives}},
        {"device support only", {deviceSupport}, {}, false, {CategoryKey::derivedData, CategoryKey::archives}},
        {"DerivedData a dangling link", {"Library/Developer/Xcode"}, {derivedData}, false,
         {CategoryKey::archives, CategoryKey::simulator}},
        {"a Mac developer's home", {derivedData, archivesRoot, simCaches}, {}, false, {}},
    };
    for (const Row& row : rows) {
        testfs::TempDir home("home");
        for (const fs::path& f : row.folders) testfs::makeDir(home.path() / f);
        // Nothing creates "gone", so the link has no target. Its parent must exist already, which
        // is why the folders are made first and that row lists Library/Developer/Xcode.
        for (const fs::path& l : row.links) fs::create_symlink(home.path() / "gone", home.path() / l);
        if (row.libraryIsAFile) testfs::writeFile(home.path() / "Library", 10);
        const Scanner s{home.path()};
        std::set<CategoryKey> found;
        // Asks about every category, not just the three from Xcode, so the comparison also fails
        // if an unrelated one is reported as finding nothing.
        for (CategoryKey key : CategoryKeys::allCases())
            if (s.findsNothingHere(key)) found.insert(key);
        EXPECT_EQ(found, row.findNothing) << row.what;
    }
}
