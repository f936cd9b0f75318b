/*
 * Checks the scans for downloads, largest files and large folders on a home built in a temporary
 * folder. Tests create files of chosen size and age, run a scan and compare titles, order,
 * subtitles and notes with exact text. Largest files go by logical size, so sparse files will do
 * there; downloads and large folders go by allocated bytes and need files with real blocks. The
 * DiskIndex is shared within the process, so the fixture drops it before each of its tests.
 */
#include "engine/DiskIndex.h"
#include "engine/FileClassifier.h"
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfs::allocated;

class LargeItems : public ::testing::Test {
protected:
    // Runs before the test body creates its files, so no scan is answered from the tree of an
    // earlier test.
    void SetUp() override { DiskIndex::invalidate(); }
    Scanner scanner() const { return Scanner{home.path()}; }
    // The defaults, 100 000 000 bytes and 50 files, are what the age table and the cut test below
    // build their sizes around.
    std::vector<ScanItem> largest(std::int64_t minBytes = 100'000'000, int top = 50) const {
        return scanner().scanLargestFiles({home.path()}, minBytes, top).items;
    }
    testfs::TempDir home{"home"};
};

// Keeps the order of the scan, so comparing the result checks the sorting as well.
std::vector<std::string> titles(const std::vector<ScanItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.title);
    return out;
}

// The pointer leads into the given vector, which must outlive it. It is null when no title
// matches, and the first match wins.
const ScanItem* find(const std::vector<ScanItem>& items, const std::string& title) {
    const auto it = std::find_if(items.begin(), items.end(), [&](const ScanItem& i) { return i.title == title; });
    return it == items.end() ? nullptr : &*it;
}

// Ages are set half a day past whole days, so a daylight-saving change in between cannot move
// the calendar count.
void ageDays(const fs::path& p, int days) { testfs::setAgeDays(p, days + 0.5); }

}  // namespace

// --- Downloads

TEST_F(LargeItems, DownloadsListLargeVisibleEntriesWithKindAndAge) {
    // The upper-case extension must still be recognised as an installer.
    const auto dmg = testfs::allocatedFile(home / "Downloads/Tool.DMG", 3'000'000);
    const auto old = testfs::allocatedFile(home / "Downloads/old.zip", 2'000'000);
    const auto plain = testfs::allocatedFile(home / "Downloads/notes.bin", 1'500'000);
    testfs::allocatedFile(home / "Downloads/Project/a", 2'500'000);
    // The largest entry of all, so it would head the list if dot names were not skipped.
    testfs::allocatedFile(home / "Downloads/.hidden", 9'000'000);
    testfs::allocatedFile(home / "Downloads/small", 100'000);
    // 200 days is past the point where the subtitle changes to "6 ay+", while 179 days is still
    // counted in days.
    ageDays(dmg, 200);
    ageDays(old, 179);
    ageDays(plain, 0);
    // Set after the file inside was created, since adding an entry renews a folder's modification
    // time.
    ageDays(home / "Downloads/Project", 12);

    const auto category = scanner().scanDownloads(1'000'000);
    EXPECT_EQ(category.key, CategoryKey::downloads);
    EXPECT_EQ(category.name, "İndirilenler (büyük/eski)");
    EXPECT_EQ(category.icon, "arrow.down.circle");
    EXPECT_EQ(category.explanation,
              "~/Downloads içindeki büyük dosya ve klasörler — installer'lar, arşivler, eski indirmeler. Çöp Kutusu'na "
              "gider.");
    const auto& items = category.items;
    // The sizes 3.0, 2.5, 2.0 and 1.5 million bytes fix this order, with the folder ranked among
    // the files by its content.
    ASSERT_EQ(titles(items), (std::vector<std::string>{"Tool.DMG", "Project", "old.zip", "notes.bin"}));
    EXPECT_EQ(items[0].subtitle, "kurulum/arşiv · 6 ay+ önce indirildi");
    EXPECT_EQ(items[1].subtitle, "klasör · 12 gün önce indirildi");
    EXPECT_EQ(items[2].subtitle, "kurulum/arşiv · 179 gün önce indirildi");
    EXPECT_EQ(items[3].subtitle, "dosya · 0 gün önce indirildi");
    EXPECT_EQ(items[1].bytes, Scanner::dirSize(home / "Downloads/Project"));
    for (const auto& item : items) {
        EXPECT_EQ(item.paths, std::vector<fs::path>{home / "Downloads" / item.title});
        // Nothing here is preselected or deleted for good: each entry waits for the user's choice
        // and goes to the trash.
        EXPECT_EQ(item.safety, Safety::confirm);
        EXPECT_EQ(item.policy, DeletePolicy::trash);
        EXPECT_FALSE(item.selected);
        EXPECT_TRUE(item.cleanVia.isPaths());
        EXPECT_TRUE(item.note.empty());
    }
}

// The minimum compares allocated bytes and is inclusive; the scan passes 50 000 000.
TEST_F(LargeItems, DownloadsThresholdIsInclusiveOnAllocatedBytes) {
    const auto f = testfs::allocatedFile(home / "Downloads/f.iso", 1'000'000);
    // 1 000 000 is not a multiple of 4096, so the file system may allocate more; the threshold is
    // taken from the size read back.
    const std::int64_t size = allocated(f);
    EXPECT_EQ(scanner().scanDownloads(size).items.size(), 1u);
    EXPECT_TRUE(scanner().scanDownloads(size + 1).items.empty());

    // Neighbouring whole-block sizes on either side of the minimum. The f.iso from above is still
    // present but far too small to be listed.
    testfs::allocatedFile(home / "Downloads/below", 12'207 * 4096);  // 49 999 872 bytes
    testfs::allocatedFile(home / "Downloads/above", 12'208 * 4096);  // 50 003 968 bytes
    EXPECT_EQ(titles(scanner().scanDownloads(50'000'000).items), std::vector<std::string>{"above"});
}

// A Linux installer is as much an installer as a .dmg: each kind, in any case, reads
// "kurulum/arşiv", never "dosya".
TEST_F(LargeItems, DownloadedLinuxInstallersAreInstallers) {
    const char* names[] = {"tool_1.0_amd64.deb", "tool-1.0.x86_64.rpm", "Tool-1.2-x86_64.AppImage",
                           "org.example.App.flatpakref", "tool_12.snap", "driver.RUN"};
    for (const char* name : names) testfs::allocatedFile(home / "Downloads" / name, 10'000);
    const auto items = scanner().scanDownloads(1).items;
    // Checked before the loop, which would pass without comparing anything if the scan had found
    // nothing.
    ASSERT_EQ(items.size(), std::size(names));
    for (const auto& item : items) EXPECT_EQ(item.subtitle, "kurulum/arşiv · 0 gün önce indirildi") << item.title;
}

// A Turkish desktop downloads into ~/İndirilenler and keeps videos in ~/Videolar: both are
// read, beside ~/Downloads and ~/Movies where those exist too.
TEST_F(LargeItems, TheDesktopsDownloadsAndVideosFoldersAreReadBesideTheMacOnes) {
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\nXDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\nXDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n"
                          "XDG_MUSIC_DIR=\"$HOME/Müzik\"\nXDG_PICTURES_DIR=\"$HOME/Resimler\"\nXDG_VIDEOS_DIR=\"$HOME/Videolar\"\n");
    // The larger file lies in the desktop's own folder, so the result shows one list, sorted by
    // size, drawn from both folders.
    testfs::allocatedFile(home / "İndirilenler/tool_1.0_amd64.deb", 20'000);
    testfs::allocatedFile(home / "Downloads/old.zip", 10'000);
    EXPECT_EQ(titles(scanner().scanDownloads(1).items), (std::vector<std::string>{"tool_1.0_amd64.deb", "old.zip"}));

    // The scan lists the folders directly below a root, Kurgu and Old, neither the root nor the
    // file; the subtitle gives the root relative to the home.
    testfs::allocatedFile(home / "Videolar/Kurgu/render.bin", 2'000'000);
    testfs::allocatedFile(home / "Movies/Old/render.bin", 1'500'000);
    const auto folders = scanner().scanLargeFolders(1'000'000, 40).items;
    ASSERT_EQ(titles(folders), (std::vector<std::string>{"Kurgu", "Old"}));
    EXPECT_EQ(folders[0].subtitle, "Videolar");
    EXPECT_EQ(folders[1].subtitle, "Movies");
}

// The explanation names the folders that were there to read, as the desktop spells them; with
// none there, the desktop's own.
TEST(DownloadsExplanation, NamesTheDownloadsFoldersOfThisHome) {
    // The flag decides whether user-dirs.dirs is written, folders are the ones created, and named
    // is the text expected in the explanation.
    struct Row {
        const char* what;
        bool turkishDesktop;
        std::vector<const char*> folders;
        const char* named;
    };
    // With two folders present the desktop's own comes first. The last two rows create none and
    // fall back to the desktop's name for it, which is Downloads when no user-dirs.dirs exists.
    const std::vector<Row> rows = {
        {"an English desktop", false, {"Downloads"}, "~/Downloads"},
        {"a Turkish desktop", true, {"İndirilenler"}, "~/İndirilenler"},
        {"a Turkish desktop with a Downloads folder too", true, {"İndirilenler", "Downloads"},
         "~/İndirilenler, ~/Downloads"},
        {"a Turkish desktop before its first download", true, {}, "~/İndirilenler"},
        {"an English desktop without the folder", false, {}, "~/Downloads"},
    };
    for (const Row& row : rows) {
        // A new home for each row, so that a folder made for one row is not found by the next.
        testfs::TempDir home("home");
        if (row.turkishDesktop)
            testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n");
        for (const char* folder : row.folders) testfs::makeDir(home / folder);
        std::string expected(Scanner::downloadsExplanation);
        // The placeholder is two characters long. If the text lost it, find would return npos and
        // replace would throw, so the test cannot pass by accident.
        expected.replace(expected.find("%@"), 2, row.named);
        EXPECT_EQ(Scanner{home.path()}.scanDownloads(1).explanation, expected) << row.what;
    }
}

TEST_F(LargeItems, MissingDownloadsGiveAnEmptyCategory) {
    const auto category = scanner().scanDownloads(1);
    EXPECT_EQ(category.key, CategoryKey::downloads);
    EXPECT_TRUE(category.items.empty());
}

// --- Largest files

TEST_F(LargeItems, LargestFilesShowTheirFolderAgeAndClassification) {
    // Sparse files have the full logical size without taking up the disk space.
    const auto video = testfs::sparseFile(home / "Movies/Trip/clip.mov", 400'000'000);
    const auto log = testfs::sparseFile(home / "Library/Logs/app/server.log", 300'000'000);
    const auto direct = testfs::sparseFile(home / "direct.bin", 200'000'000);
    const auto ahead = testfs::sparseFile(home / "Music/future.mp4", 150'000'000);
    ageDays(video, 200);
    ageDays(log, 200);
    ageDays(direct, 3);
    // A time two and a half days ahead has no sensible age and must read "bilinmiyor" rather than
    // a negative count.
    testfs::setAgeDays(ahead, -2.5);

    const auto category = scanner().scanLargestFiles({home.path()}, 100'000'000, 50);
    EXPECT_EQ(category.key, CategoryKey::largeFiles);
    EXPECT_EQ(category.name, "En büyük dosyalar");
    EXPECT_EQ(category.icon, "doc.text.magnifyingglass");
    EXPECT_EQ(category.explanation, "Tüm ev dizinindeki en büyük 50 dosya (her yerde). Silmeden önce ne olduğunu "
                                    "kontrol et — Çöp Kutusu'na gider.");
    const auto& items = category.items;
    ASSERT_EQ(titles(items), (std::vector<std::string>{"clip.mov", "server.log", "direct.bin", "future.mp4"}));

    EXPECT_EQ(items[0].subtitle, "Movies/Trip · 6 aydır açılmadı");
    // The classifier's hint comes first, then a suffix for a file long unopened; 200 days are 200
    // / 30 = 6 whole months.
    EXPECT_EQ(items[0].note, "Video — kişisel olabilir, silmeden emin ol · 6 aydır açılmadı, muhtemelen silinebilir");
    EXPECT_EQ(items[0].bytes, 400'000'000);  // logical size, though nothing is allocated
    EXPECT_EQ(items[0].safety, Safety::confirm);
    EXPECT_EQ(items[0].policy, DeletePolicy::trash);

    EXPECT_EQ(items[1].subtitle, "Library/Logs/app · 6 aydır açılmadı");
    EXPECT_EQ(items[1].note, "Log dosyası — çöp, güvenli");  // safe: no idle suffix
    EXPECT_EQ(items[1].safety, Safety::safe);
    EXPECT_EQ(items[1].policy, DeletePolicy::permanent);

    // The file lies directly in the home, so its folder part is empty and the subtitle begins with
    // the separator.
    EXPECT_EQ(items[2].subtitle, " · son günlerde açıldı");
    EXPECT_EQ(items[3].subtitle, "Music · bilinmiyor");
    // Compared with the classifier's own hint, which shows that an unknown age adds no suffix.
    EXPECT_EQ(items[3].note, FileClassifier::classify(ahead, FileClassifier::Places::of(home.path())).hint);
    for (const auto& item : items) {
        ASSERT_EQ(item.paths.size(), 1u);
        EXPECT_FALSE(item.selected);
        EXPECT_TRUE(item.cleanVia.isPaths());
    }
}

TEST_F(LargeItems, LastOpenedTextFollowsTheDays) {
    // The rows stand on both sides of each change: 6 and 7 days, 29 and 30, 364 and 365. Months
    // are days / 30 and years days / 365, rounded down, so 364 days give 12 months and 800 days
    // give 2 years.
    const std::pair<int, const char*> cases[] = {
        {0, "son günlerde açıldı"},  {6, "son günlerde açıldı"}, {7, "7 gün önce açıldı"},
        {29, "29 gün önce açıldı"},  {30, "1 aydır açılmadı"},   {59, "1 aydır açılmadı"},
        {60, "2 aydır açılmadı"},    {364, "12 aydır açılmadı"}, {365, "1 yıldır açılmadı"},
        {400, "1 yıldır açılmadı"},  {800, "2 yıldır açılmadı"},
    };
    std::int64_t size = 100'000'000;
    for (const auto& [days, text] : cases) {
        // Each file is one byte larger than the one before, so all reach the default minimum with
        // distinct sizes. The name is the number of days, by which the loop below finds it again.
        const auto f = testfs::sparseFile(home / "d" / std::to_string(days), static_cast<std::uint64_t>(size++));
        ageDays(f, days);
    }
    const auto items = largest();
    ASSERT_EQ(items.size(), std::size(cases));
    for (const auto& [days, text] : cases) {
        const ScanItem* item = find(items, std::to_string(days));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->subtitle, std::string("d · ") + text);
    }
}

TEST_F(LargeItems, LargestFilesCutAtTopAndMinimum) {
    // f0 to f59 hold 100 000 000 to 100 000 059 bytes, so the number in a name tells its size.
    for (int i = 0; i < 60; ++i)
        testfs::sparseFile(home / "many" / ("f" + std::to_string(i)), 100'000'000 + static_cast<std::uint64_t>(i));
    testfs::sparseFile(home / "many/below", 99'999'999);
    const auto items = largest();
    ASSERT_EQ(items.size(), 50u);
    EXPECT_EQ(items.front().title, "f59");
    // Fifty files counted down from f59 end at f10.
    EXPECT_EQ(items.back().title, "f10");
    EXPECT_EQ(items.back().bytes, 100'000'010);
    // The minimum is inclusive: f59 alone has exactly this size, and one byte more leaves nothing.
    EXPECT_EQ(largest(100'000'059).size(), 1u);
    EXPECT_TRUE(largest(100'000'060).empty());
    // A top of zero means no files, not an unlimited list.
    EXPECT_TRUE(largest(1, 0).empty());
}

TEST_F(LargeItems, LargestFilesSkipToolFoldersAndPackagesButNotLibrary) {
    // The file lies one level further down, so the whole subtree has to be skipped and not just
    // the direct children.
    for (const char* folder : {"node_modules", ".git", "Pods", ".Trash", "Tool.app", "Shots.photoslibrary"})
        testfs::sparseFile(home / "p" / folder / "deep/big.bin", 200'000'000);
    testfs::sparseFile(home / "Library/Application Support/x/kept.bin", 200'000'000);
    testfs::sparseFile(home / "p/Named.app", 200'000'000);  // a file named like a package is a file
    // Both files have the same size, so the titles are sorted to keep the check independent of the
    // order in which they were found.
    auto found = titles(largest());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Named.app", "kept.bin"}));
}

TEST_F(LargeItems, LargestFilesOfOtherBasesAreWalked) {
    testfs::writeFile(home / "base/a.bin", 5000);
    testfs::writeFile(home / "base/node_modules/b.bin", 9000);
    testfs::writeFile(home / "base/sub/c.bin", 7000);
    testfs::writeFile(home / "other/d.bin", 9000);
    // The minimum equals the size of a.bin, which stays in. b.bin in node_modules and d.bin
    // outside the base are larger but left out.
    const auto items = scanner().scanLargestFiles({home / "base"}, 5000, 50).items;
    ASSERT_EQ(titles(items), (std::vector<std::string>{"c.bin", "a.bin"}));
    // The folder is given relative to the home, not to the base that was scanned.
    EXPECT_EQ(items[0].subtitle, "base/sub · son günlerde açıldı");
}

// --- Large folders

TEST_F(LargeItems, LargeFoldersComeFromTheFixedRootsOnly) {
    testfs::allocatedFile(home / "Library/Containers/com.example.editor/Data/blob", 3'000'000);
    testfs::allocatedFile(home / "Library/Developer/Xcode/iOS DeviceSupport/17.0/blob", 2'000'000);
    // DerivedData and Archives lie beside iOS DeviceSupport and are larger, yet this scan leaves
    // them out.
    testfs::allocatedFile(home / "Library/Developer/Xcode/DerivedData/App/blob", 9'000'000);
    testfs::allocatedFile(home / "Library/Developer/Xcode/Archives/2024/blob", 9'000'000);
    // A package and a loose file do not count as folders here; at 9 000 000 bytes either would
    // head the list.
    testfs::allocatedFile(home / "Movies/Editor.app/blob", 9'000'000);
    testfs::allocatedFile(home / "Movies/loose.mov", 9'000'000);
    testfs::allocatedFile(home / ".cache/huggingface/blob", 4'000'000);
    testfs::allocatedFile(home / "Documents/Huge/blob", 9'000'000);
    testfs::makeDir(home / "Library/Application Support");
    // The link stands in a place that is scanned but leads to a folder outside the roots.
    // Following it would list the Documents data after all.
    fs::create_directory_symlink(home / "Documents/Huge", home / "Library/Application Support/Linked");

    const auto category = scanner().scanLargeFolders(1'000'000, 40);
    EXPECT_EQ(category.key, CategoryKey::largeFolders);
    EXPECT_EQ(category.name, "En büyük klasörler");
    EXPECT_EQ(category.icon, "folder.fill");
    EXPECT_EQ(category.explanation, "Uygulama verisi / cache klasörleri — tek tek dosya değil, binlerce orta boy "
                                    "dosya. Diski asıl bunlar şişirir. Gerçek disk boyutuyla ölçüldü.");
    const auto& items = category.items;
    ASSERT_EQ(titles(items), (std::vector<std::string>{"huggingface", "com.example.editor", "iOS DeviceSupport"}));
    EXPECT_EQ(items[0].subtitle, ".cache");
    // The blob is the only file in the folder, so the equality also shows that the blocks of the
    // directories themselves are not counted.
    EXPECT_EQ(items[0].bytes, allocated(home / ".cache/huggingface/blob"));
    EXPECT_EQ(items[0].safety, Safety::safe);
    EXPECT_EQ(items[0].note, "Uygulama cache'i — yeniden oluşur");
    EXPECT_EQ(items[1].subtitle, "Library/Containers");
    EXPECT_EQ(items[1].paths, std::vector<fs::path>{home / "Library/Containers/com.example.editor"});
    EXPECT_EQ(items[1].safety, Safety::confirm);
    EXPECT_EQ(items[2].subtitle, "Library/Developer/Xcode");
    EXPECT_EQ(items[2].note, "Xcode cihaz destek dosyaları — telefon bağlanınca yeniden iner, güvenli");
}

TEST_F(LargeItems, LargeFoldersCutAtTopAndMinimum) {
    testfs::allocatedFile(home / ".gradle/a/blob", 3'000'000);
    testfs::allocatedFile(home / ".gradle/b/blob", 2'000'000);
    testfs::allocatedFile(home / ".gradle/c/blob", 1'000'000);
    // Read back from the smallest folder, so its exact size keeps all three and one byte more
    // drops it.
    const std::int64_t smallest = allocated(home / ".gradle/c/blob");
    EXPECT_EQ(scanner().scanLargeFolders(smallest, 40).items.size(), 3u);
    EXPECT_EQ(scanner().scanLargeFolders(smallest + 1, 40).items.size(), 2u);
    // A minimum of 1 lets all three through, so it is the top of 2 that cuts off c.
    EXPECT_EQ(titles(scanner().scanLargeFolders(1, 2).items), (std::vector<std::string>{"a", "b"}));
}

// A folder that appeared after the index was built is measured directly.
TEST_F(LargeItems, LargeFolderMissingFromTheIndexIsMeasured) {
    testfs::makeDir(home / "Library/Android");
    // Builds the index while Library/Android is still empty, so sdk has no entry in it when the
    // scan runs.
    DiskIndex::shared(home.path(), 600);
    const auto blob = testfs::allocatedFile(home / "Library/Android/sdk/blob", 2'000'000);
    const auto items = scanner().scanLargeFolders(1, 40).items;
    ASSERT_EQ(items.size(), 1u);
    // A size of zero taken from the index would have fallen below the minimum of 1; the exact
    // figure shows that the disk was read.
    EXPECT_EQ(items[0].bytes, allocated(blob));
}
