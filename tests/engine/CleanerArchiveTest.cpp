/*
 * Checks what archiving does to the disk and what it reports, for an external volume and for the
 * iCloud Drive folder under a fake home. Tests write real files, wrap their paths with item and
 * categoryOf, which stamps them, then call the Cleaner and compare errors, counts, freed bytes and
 * the files on both sides. Files have to be written before categoryOf runs, because the stamp
 * records their state at that moment. Where a second file system is needed, the test mounts a
 * small one and skips or drops a case if it cannot. The last tests cover eviction of local copies
 * and the volume queries.
 */
#include "engine/Cleaner.h"
#include "engine/ScanStamps.h"
#include "engine/Volumes.h"

#include "platform/OsError.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// A fake home that is the current user's home for the test's duration.
struct FakeHome {
    // Must stay declared before env, whose initializer reads this folder's path. Destruction runs
    // in reverse, so env is gone before the folder is.
    testfs::TempDir dir{"home"};
    testfs::ScopedEnv env{"HOME", dir.path().string()};
    fs::path operator/(const fs::path& rel) const { return dir / rel; }
    const fs::path& path() const { return dir.path(); }
};

// The bytes value is only what a scan would claim. Tests pass figures unrelated to the real file
// sizes, so a result that echoed them would be noticed.
ScanItem item(std::vector<fs::path> paths, std::int64_t bytes = 0, bool selected = true, bool locked = false) {
    return ScanItem{.title = "öğe", .paths = std::move(paths), .bytes = bytes, .selected = selected, .locked = locked};
}

// A small file system of its own, as a plugged-in disk is; tests skip where mounting is not
// permitted.
struct MountedVolume {
    // Holds the mount point, so it has to be declared before tmpfs: it exists before the mount is
    // made and is destroyed after it.
    testfs::TempDir dir{"vol"};
    testfs::ScopedTmpfs tmpfs;
    // The default of 8 << 20 is 8,388,608 bytes, ample for every test except the one that passes a
    // smaller size to run out of space.
    explicit MountedVolume(std::uint64_t bytes = 8 << 20) : tmpfs(dir / "USB", bytes) {}
    bool mounted() const { return tmpfs.mounted(); }
    const fs::path& path() const { return tmpfs.path(); }
    fs::path operator/(const fs::path& rel) const { return tmpfs.path() / rel; }
};

// This has to be a macro: GTEST_SKIP returns from the function it is written in, so inside a
// helper function it would leave only the helper and the test would carry on.
#define SKIP_UNLESS_MOUNTED(volume) \
    if (!(volume).mounted()) GTEST_SKIP() << "mounting is not permitted here"

// The items as a scan hands them over: each path stamped as it is now.
std::vector<ScanCategory> categoryOf(std::vector<ScanItem> items) {
    std::vector<ScanCategory> categories{ScanCategory{.key = CategoryKey::largeFiles, .items = std::move(items)}};
    ScanStamps::attach(categories, nullptr);
    return categories;
}

}  // namespace

TEST(CleanerArchive, UniqueDestinationNames) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "a.mov");
    testfs::writeFile(dir / "a (1).mov");
    testfs::writeFile(dir / "x.tar.gz");
    testfs::makeDir(dir / "Fotoğraflar");
    // A link whose target is missing still occupies its name. A check that followed the link would
    // call the name free, so the expected result is "dangling (1)".
    fs::create_symlink("nowhere", dir / "dangling");
    // The number goes before the last extension only, so "x.tar.gz" becomes "x.tar (1).gz". It
    // counts up to the first free name: "a.mov" and "a (1).mov" are taken, which gives "a
    // (2).mov". The sources are not created here, only their last component matters to the
    // expected names.
    const std::pair<const char*, const char*> cases[] = {
        {"/src/a.mov", "a (2).mov"},       {"/src/x.tar.gz", "x.tar (1).gz"}, {"/src/Fotoğraflar", "Fotoğraflar (1)"},
        {"/src/yeni.mov", "yeni.mov"},     {"/src/dangling", "dangling (1)"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(Cleaner::uniqueDestination(dir.path(), source), dir / expected) << source;
}

TEST(CleanerArchive, RefusedPathsStayWithOneMessageEach) {
    FakeHome home;
    testfs::TempDir outside;
    testfs::writeFile(home / "Library/Caches/x", 10);
    testfs::writeFile(home / ".gradle/caches/y", 10);
    testfs::writeFile(home / "Library/Keychains/login.keychain-db", 10);
    testfs::writeFile(outside / "data/secret", 10);
    testfs::makeDir(home / "Desktop");
    // Has to exist because the path "Documents/../Library/Keychains" used below goes through it.
    testfs::makeDir(home / "Documents");
    fs::create_directory_symlink(outside / "data", home / "Desktop/link");
    MountedVolume volume;
    SKIP_UNLESS_MOUNTED(volume);

    // One item carries seven paths. Two of them look harmless as text: "Documents/.." leads back
    // into Library, and "Desktop/link/secret" lies under the home by name but really in the
    // outside folder. The home itself is refused too.
    const auto result = Cleaner::archiveToExternal(
        categoryOf({item({home / "Library/Caches/x", home / ".gradle", home / "Documents/../Library/Keychains",
                          outside / "data", home / "Desktop/link/secret", home / "Movies/missing.mov", home.path()},
                         700)}),
        volume.path());
    const std::string refused = ": uygulama/sistem verisi, taşınmaz (silerek temizle)";
    // Six messages for seven paths, in the order given: the missing "Movies/missing.mov" is passed
    // over without one. Each message names the last component of its path.
    EXPECT_EQ(result.errors, (std::vector<std::string>{"x" + refused, ".gradle" + refused, "Keychains" + refused,
                                                       "data" + refused, "secret" + refused,
                                                       home.path().filename().string() + refused}));
    EXPECT_EQ(result.deletedCount, 0);
    EXPECT_EQ(result.freedBytes, 0);
    EXPECT_TRUE(fs::exists(home / "Library/Keychains/login.keychain-db"));
    EXPECT_TRUE(fs::exists(outside / "data/secret"));
    // is_empty throws for a path that does not exist, so this also shows that the archive folder
    // is created even when every path is refused.
    EXPECT_TRUE(fs::is_empty(volume / "Orbelle Arşiv"));
}

TEST(CleanerArchive, ExternalArchiveIsFlatAndNeverReplaces) {
    FakeHome home;
    MountedVolume volume;
    SKIP_UNLESS_MOUNTED(volume);
    // The fill characters differ so that the contents show which of the two files named a.mov
    // ended up under which name.
    testfs::writeFile(home / "Movies/a.mov", 10, '1');
    testfs::writeFile(home / "Desktop/a.mov", 10, '2');
    testfs::writeFile(home / "Documents/x.tar.gz", 10);
    testfs::writeFile(home / "Pictures/Fotoğraflar/f.jpg", 10);
    testfs::writeFile(home / "Pictures/unselected.jpg", 10);
    testfs::writeFile(home / "Pictures/locked.jpg", 10);
    const fs::path archive = volume / "Orbelle Arşiv";
    // 5 bytes against the 10 of the file being archived, so the sizes checked below tell the old
    // file from the new one.
    testfs::writeFile(archive / "x.tar.gz", 5);
    testfs::makeDir(archive / "Fotoğraflar");  // an empty folder is not replaced either
    // Measured before the call, since the sources are gone afterwards. The moved folder's own
    // blocks are added to those of the file inside it.
    std::int64_t released = testfs::allocated(home / "Pictures/Fotoğraflar");
    for (const char* moved : {"Movies/a.mov", "Desktop/a.mov", "Documents/x.tar.gz", "Pictures/Fotoğraflar/f.jpg"})
        released += testfs::allocated(home / moved);

    const auto result = Cleaner::archiveToExternal(
        categoryOf({item({home / "Movies/a.mov", home / "Desktop/a.mov"}, 1000),
                    item({home / "Documents/x.tar.gz", home / "Pictures/Fotoğraflar"}, 301),
                    item({home / "Pictures/unselected.jpg"}, 10, false),
                    item({home / "Pictures/locked.jpg"}, 10, true, true)}),
        volume.path());
    EXPECT_TRUE(result.errors.empty());
    // Counts paths, not items: two selected items hold two paths each. The locked item stays
    // although it is selected.
    EXPECT_EQ(result.deletedCount, 4);
    EXPECT_EQ(result.trashedCount, 0);
    EXPECT_EQ(result.freedBytes, released) << "what left the home's disk, not the scanned sizes";
    // Paths are taken in the order of the item, so the file from Movies gets the plain name and
    // the one from Desktop gets the number.
    EXPECT_EQ(testfs::readText(archive / "a.mov"), std::string(10, '1'));
    EXPECT_EQ(testfs::readText(archive / "a (1).mov"), std::string(10, '2'));
    EXPECT_EQ(fs::file_size(archive / "x.tar.gz"), 5u);
    EXPECT_EQ(fs::file_size(archive / "x.tar (1).gz"), 10u);
    // A plain POSIX rename of a folder onto an empty folder succeeds and replaces it, so this case
    // needs its own check.
    EXPECT_TRUE(fs::is_empty(archive / "Fotoğraflar"));
    EXPECT_TRUE(fs::exists(archive / "Fotoğraflar (1)/f.jpg"));
    EXPECT_FALSE(fs::exists(home / "Movies/a.mov"));
    EXPECT_TRUE(fs::exists(home / "Pictures/unselected.jpg"));
    EXPECT_TRUE(fs::exists(home / "Pictures/locked.jpg"));
}

TEST(CleanerArchive, CrossDeviceFolderArrivesWholeAndTheSourceGoes) {
    FakeHome home;
    MountedVolume volume;
    SKIP_UNLESS_MOUNTED(volume);
    const auto clip = testfs::writeFile(home / "Movies/Gezi/gün 1/klip.mov", 200'000);
    fs::create_symlink("gün 1/klip.mov", home / "Movies/Gezi/son");
    // Still linked from a folder that stays: moving the folder frees nothing of it.
    const auto kept = testfs::writeFile(home / "Movies/Gezi/kapak.jpg", 100'000);
    testfs::makeDir(home / "Pictures");
    fs::create_hard_link(kept, home / "Pictures/kapak.jpg");
    // Adds up what the move really releases: both folders, the clip and the link. The cover
    // picture is left out because its second name in Pictures keeps the blocks in use.
    const std::int64_t released = testfs::allocated(home / "Movies/Gezi") + testfs::allocated(home / "Movies/Gezi/gün 1") +
                                  testfs::allocated(clip) + testfs::allocated(home / "Movies/Gezi/son");

    const auto result = Cleaner::archiveToExternal(categoryOf({item({home / "Movies/Gezi"}, 200'000)}), volume.path());
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.deletedCount, 1);
    EXPECT_EQ(result.freedBytes, released);
    EXPECT_EQ(fs::file_size(home / "Pictures/kapak.jpg"), 100'000u);
    const fs::path arrived = volume.path() / "Orbelle Arşiv/Gezi";
    EXPECT_EQ(fs::file_size(arrived / "gün 1/klip.mov"), 200'000u);
    // The link arrives as a link with its relative text unchanged, so it points at the clip in the
    // new place rather than back to the home.
    EXPECT_EQ(fs::read_symlink(arrived / "son"), "gün 1/klip.mov");
    EXPECT_FALSE(fs::exists(home / "Movies/Gezi"));
}

TEST(CleanerArchive, AVolumeThatFillsMidCopyKeepsTheSource) {
    FakeHome home;
    // 1 << 20 is 1,048,576 bytes: one file of 600,000 fits, both together (1,200,000) do not, so
    // the space runs out after copying has begun.
    MountedVolume volume(1 << 20);
    SKIP_UNLESS_MOUNTED(volume);
    testfs::writeFile(home / "Movies/Büyük/1.mov", 600'000, '1');
    testfs::writeFile(home / "Movies/Büyük/2.mov", 600'000, '2');

    const auto result = Cleaner::archiveToExternal(categoryOf({item({home / "Movies/Büyük"}, 1)}), volume.path());
    // The message names the path that was offered, not the file inside it at which the copy
    // failed.
    EXPECT_EQ(result.errors, std::vector<std::string>{"Büyük: " + OsError::describe(ENOSPC)});
    EXPECT_EQ(result.deletedCount, 0);
    EXPECT_EQ(testfs::readText(home / "Movies/Büyük/1.mov"), std::string(600'000, '1'));
    EXPECT_EQ(testfs::readText(home / "Movies/Büyük/2.mov"), std::string(600'000, '2'));
    // The partial copy is cleared away while the archive folder itself remains.
    EXPECT_TRUE(fs::is_empty(volume.path() / "Orbelle Arşiv"));
}

TEST(CleanerArchive, ADestinationThatIsNoLongerMountedTakesNothing) {
    // An unplugged disk leaves its mount folder behind on the internal disk: moving there
    // would report the files as moved out while they never left the machine.
    FakeHome home;
    testfs::TempDir leftovers;
    testfs::makeDir(leftovers / "YEDEK");
    fs::create_directory_symlink(leftovers / "YEDEK", leftovers / "link");
    MountedVolume mounted;
    // The first three cases need no mount, so the test does not skip without one and only leaves
    // out the fourth.
    const bool canMount = mounted.mounted();
    if (canMount) testfs::makeDir(mounted / "alt klasör");

    struct Case {
        const char* what;
        fs::path root;
        std::string message;
    };
    std::vector<Case> cases = {
        {"leftover mount folder", leftovers / "YEDEK", "YEDEK: disk takılı değil"},
        {"link to a leftover folder", leftovers / "link", "link: disk takılı değil"},
        {"folder that is gone too", leftovers / "gitti", "gitti: disk takılı değil"},
    };
    // Being on a mounted disk is not enough: the destination has to be the root of the mount.
    if (canMount) cases.push_back({"folder inside a mounted disk", mounted / "alt klasör", "alt klasör: disk takılı değil"});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::writeFile(home / "Movies/tatil.mov", 10, '1');
        testfs::writeFile(home / "Documents/Fotoğraflar/f.jpg", 10, '2');
        const auto result = Cleaner::archiveToExternal(
            categoryOf({item({home / "Movies/tatil.mov", home / "Documents/Fotoğraflar"}, 20)}), c.root);
        // The destination is judged once for the whole call, so two offered paths still give a
        // single message. It uses the name as passed in, "link" and not the "YEDEK" it leads to.
        EXPECT_EQ(result.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(result.deletedCount, 0);
        EXPECT_EQ(result.freedBytes, 0);
        EXPECT_EQ(testfs::readText(home / "Movies/tatil.mov"), std::string(10, '1'));
        EXPECT_EQ(testfs::readText(home / "Documents/Fotoğraflar/f.jpg"), std::string(10, '2'));
        EXPECT_FALSE(fs::exists(c.root / "Orbelle Arşiv"));
    }
}

TEST(CleanerArchive, ALinkToAMountedDiskIsAccepted) {
    FakeHome home;
    MountedVolume volume;
    SKIP_UNLESS_MOUNTED(volume);
    testfs::TempDir links;
    fs::create_directory_symlink(volume.path(), links / "Disk");
    testfs::writeFile(home / "Movies/tatil.mov", 10);

    const auto result = Cleaner::archiveToExternal(categoryOf({item({home / "Movies/tatil.mov"}, 10)}), links / "Disk");
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.deletedCount, 1);
    EXPECT_TRUE(fs::exists(volume / "Orbelle Arşiv/tatil.mov"));
}

TEST(CleanerArchive, ICloudOffGivesTheOneMessage) {
    FakeHome home;
    EXPECT_FALSE(Cleaner::iCloudDriveRoot());
    // The empty list gives the message as well, so it does not depend on anything being selected.
    for (const auto& categories : {std::vector<ScanCategory>{}, categoryOf({item({home / "a"}, 1)})}) {
        const auto [result, moved] = Cleaner::archiveToICloud(categories);
        EXPECT_EQ(result.errors,
                  std::vector<std::string>{"iCloud Drive kapalı — Sistem Ayarları → Apple Hesabı → iCloud → iCloud Drive"});
        EXPECT_EQ(result.deletedCount, 0);
        EXPECT_TRUE(moved.empty());
    }
}

TEST(CleanerArchive, ICloudMirrorsTheHomeTree) {
    FakeHome home;
    const fs::path drive = testfs::makeDir(home / "Library/Mobile Documents/com~apple~CloudDocs");
    // Creating this folder in the home is all it takes for the drive to count as on. The previous
    // test has no such folder and gets no root.
    ASSERT_EQ(Cleaner::iCloudDriveRoot(), drive);
    testfs::writeFile(home / "Documents/x/y.pdf", 10, '1');
    // Occupies the name z.pdf at the mirrored place, which forces the number on the second file.
    testfs::writeFile(drive / "Orbelle Arşiv/Documents/x/z.pdf", 10, '0');
    testfs::writeFile(home / "Documents/x/z.pdf", 10, '2');
    testfs::writeFile(home / ".ssh/id", 10);

    const auto [result, moved] = Cleaner::archiveToICloud(
        categoryOf({item({home / "Documents/x/y.pdf", home / "Documents/x/z.pdf", home / ".ssh"}, 1000)}));
    EXPECT_EQ(result.errors, std::vector<std::string>{".ssh: uygulama/sistem verisi, taşınmaz"});
    EXPECT_EQ(result.deletedCount, 2);
    // The drive folder lies inside the home, so the moved files still take up the same disk and
    // nothing counts as freed.
    EXPECT_EQ(result.freedBytes, 0);
    const fs::path x = drive / "Orbelle Arşiv/Documents/x";
    // Unlike the flat external archive, the path below the home is kept. The list holds the names
    // finally used, including the added number, and leaves out the refused path.
    EXPECT_EQ(moved, (std::vector<fs::path>{x / "y.pdf", x / "z (1).pdf"}));
    EXPECT_EQ(testfs::readText(x / "z.pdf"), std::string(10, '0'));
    EXPECT_EQ(testfs::readText(x / "z (1).pdf"), std::string(10, '2'));
    EXPECT_TRUE(fs::exists(home / ".ssh/id"));
}

TEST(CleanerArchive, EvictionNeverDeletesAndKeepsWhatHoldsData) {
    testfs::TempDir dir;
    const auto a = testfs::writeFile(dir / "arsiv/a.mov", 100'000);
    const auto b = testfs::writeFile(dir / "arsiv/alt/.b", 5'000);
    testfs::makeDir(dir / "bos");
    const auto single = testfs::writeFile(dir / "tek.pdf", 10);
    const auto result = Cleaner::evictUploaded({dir / "arsiv", dir / "gitti", dir / "bos", single});
    // A missing path and a folder without files drop out because they hold no local data. What
    // remains is listed as it was passed in, so the folder appears once and not per file.
    EXPECT_EQ(result.remaining, (std::vector<fs::path>{dir / "arsiv", single}));
    // Sums allocated blocks rather than file lengths, and includes the hidden file in the
    // subfolder. The folders' own blocks are not counted.
    EXPECT_EQ(result.localBytes, testfs::allocated(a) + testfs::allocated(b) + testfs::allocated(single));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(single));
}

TEST(Volumes, NameFallsBackToTheFolderAndUnreadableSpaceIsZero) {
    testfs::TempDir dir;
    // This folder is never created, so the name comes from the last path component alone.
    EXPECT_EQ(Volumes::name(dir / "Yedek Disk"), "Yedek Disk");
    EXPECT_EQ(Volumes::freeBytes(dir / "missing"), 0);
    EXPECT_GT(Volumes::freeBytes(dir.path()), 0);
    // Passes without checking anything when no external volume is attached, so the test does not
    // depend on the machine's disks.
    for (const auto& v : Volumes::external()) EXPECT_TRUE(v.is_absolute());
}
