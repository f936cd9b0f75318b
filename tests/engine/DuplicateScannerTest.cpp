#include "engine/DiskIndex.h"
#include "engine/Scanner.h"
#include "platform/Extents.h"
#include "platform/Process.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A sparse file of `size` bytes (zeros) with the given bytes written at their offsets; cheap
// even for hundreds of megabytes.
fs::path sparseWith(const fs::path& path, std::int64_t size, const std::map<std::int64_t, char>& bytes = {}) {
    testfs::sparseFile(path, static_cast<std::uint64_t>(size));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    for (const auto& [offset, byte] : bytes)
        EXPECT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
    ::close(fd);
    return path;
}

std::int64_t inodeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_ino) : -1;
}

class Duplicates : public ::testing::Test {
protected:
    void SetUp() override { DiskIndex::invalidate(); }
    // The usual call: the whole home folder, candidates from the home index.
    ScanCategory scan(std::int64_t minBytes = 1'000'000) const { return Scanner{home.path()}.scanDuplicates({home.path()}, minBytes); }

    testfs::TempDir home{"home"};
};

// A copy-on-write file system (btrfs, else XFS) in an image file, loop-mounted in `dir`, where
// a clone shares its source's blocks. mounted() is false where no such file system can be made
// or mounted (tests then skip). Unmounted on destruction; the loop device goes with the mount.
class ScopedCowMount {
public:
    explicit ScopedCowMount(const fs::path& dir) : path_(dir / "mnt") {
        const fs::path image = dir / "cow.img";
        struct Kind {
            const char* mkfs;
            std::vector<std::string> args;
            std::uint64_t bytes;
        };
        const Kind kinds[] = {{"mkfs.btrfs", {"-q"}, 256u << 20}, {"mkfs.xfs", {"-q", "-m", "reflink=1"}, 320u << 20}};
        for (const Kind& kind : kinds) {
            const fs::path tool = findTool(kind.mkfs);
            if (tool.empty()) continue;
            fs::remove(image);
            testfs::sparseFile(image, kind.bytes);
            std::vector<std::string> args = kind.args;
            args.push_back(image.string());
            if (!Process::run(tool.string(), args, 120).succeeded()) continue;
            fs::create_directories(path_);
            mounted_ = Process::run("/bin/mount", {"-o", "loop", image.string(), path_.string()}, 60).succeeded();
            if (mounted_) return;
        }
    }
    ~ScopedCowMount() {
        if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScopedCowMount(const ScopedCowMount&) = delete;
    ScopedCowMount& operator=(const ScopedCowMount&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return path_; }

private:
    static fs::path findTool(const char* name) {
        for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
            if (::access((fs::path(folder) / name).c_str(), X_OK) == 0) return fs::path(folder) / name;
        return {};
    }

    fs::path path_;
    bool mounted_ = false;
};

// Writes `bytes` of data that differ from block to block, so the file has real extents.
fs::path dataFile(const fs::path& path, std::size_t bytes) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    return testfs::writeText(path, data);
}

// A reflink clone of `source` at `path`; false where the file system cannot clone.
bool cloneFile(const fs::path& source, const fs::path& path) {
    fs::create_directories(path.parent_path());
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool cloned = in >= 0 && out >= 0 && ::ioctl(out, FICLONE, in) == 0;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return cloned;
}

std::optional<std::vector<Extents::Extent>> extentsOf(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto extents = Extents::sharedExtents(fd);
    ::close(fd);
    return extents;
}

constexpr std::int64_t MB50 = 50'000'000;
constexpr std::int64_t MB300 = 300'000'000;

}  // namespace

TEST_F(Duplicates, TwoCopiesKeepTheShorterPathAndOfferTheOther) {
    sparseWith(home / "Documents/a.mov", MB50, {{7, 'x'}});
    const auto copy = sparseWith(home / "Desktop/old/a.mov", MB50, {{7, 'x'}});
    const auto category = scan();
    EXPECT_EQ(category.key, CategoryKey::duplicates);
    EXPECT_EQ(category.name, "Duplike dosyalar");
    EXPECT_EQ(category.icon, "doc.on.doc");
    EXPECT_EQ(category.explanation,
              "Aynı içerikli büyük dosyalar (boyut+hash). Her gruptan bir orijinal korunur, kopyalar çöpe.");
    ASSERT_EQ(category.items.size(), 1u);
    const ScanItem& item = category.items[0];
    EXPECT_EQ(item.title, "a.mov");
    EXPECT_EQ(item.subtitle, "2 kopya · orijinal korunur");
    EXPECT_EQ(item.paths, std::vector<fs::path>{copy});
    EXPECT_EQ(item.bytes, MB50);
    EXPECT_EQ(item.safety, Safety::confirm);
    EXPECT_EQ(item.policy, DeletePolicy::trash);
    EXPECT_FALSE(item.selected);
    EXPECT_FALSE(item.locked);
    EXPECT_TRUE(item.cleanVia.isPaths());
    EXPECT_TRUE(item.note.empty());
}

TEST_F(Duplicates, GroupsSortLargestFirstAndCountEveryCopy) {
    sparseWith(home / "v/one.bin", 6'000'000);
    sparseWith(home / "v/x/one.bin", 6'000'000);
    sparseWith(home / "v/x/y/one.bin", 6'000'000);
    sparseWith(home / "w/two.bin", 8'000'000);
    sparseWith(home / "w/x/two.bin", 8'000'000);
    const auto items = scan().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "one.bin");
    EXPECT_EQ(items[0].subtitle, "3 kopya · orijinal korunur");
    EXPECT_EQ(items[0].paths, (std::vector<fs::path>{home / "v/x/one.bin", home / "v/x/y/one.bin"}));
    EXPECT_EQ(items[0].bytes, 12'000'000);
    EXPECT_EQ(items[1].title, "two.bin");
    EXPECT_EQ(items[1].bytes, 8'000'000);
}

// Files that agree everywhere but in one byte are never grouped, wherever that byte lies: in
// the partial hash's head or tail, in the middle that only the full hash sees, and, for files
// hashed by samples, between the samples, where only the byte comparison sees it.
TEST_F(Duplicates, FilesDifferingInOneByteAreNeverGrouped) {
    struct Case {
        const char* name;
        std::int64_t size;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"small-first", MB50, 0},
        {"small-middle", MB50, MB50 / 2},
        {"small-last", MB50, MB50 - 1},
        {"large-first", MB300, 0},
        {"large-between-samples", MB300, 150'000'000},
        {"large-last", MB300, MB300 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfs::TempDir dir{"case"};
        Scanner scanner{dir.path()};
        sparseWith(dir / "a/file", c.size, {{c.offset, 'a'}});
        sparseWith(dir / "b/file", c.size, {{c.offset, 'b'}});
        DiskIndex::invalidate();
        EXPECT_TRUE(scanner.scanDuplicates({dir.path()}, 1).items.empty());
    }
}

TEST_F(Duplicates, LargeIdenticalFilesAreReportedAfterTheWholeComparison) {
    const std::map<std::int64_t, char> marks{{0, 'h'}, {150'000'000, 'm'}, {MB300 - 1, 't'}};
    sparseWith(home / "vm/a.raw", MB300, marks);
    sparseWith(home / "vm/old/a.raw", MB300, marks);
    sparseWith(home / "vm/older/a.raw", MB300, {{0, 'h'}, {150'000'001, 'm'}, {MB300 - 1, 't'}});
    const auto items = scan().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].subtitle, "2 kopya · orijinal korunur");
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{home / "vm/old/a.raw"});
}

// Large files are compared in ranges on several threads: files equal in some ranges but not
// in all are copies of nobody, however the ranges pair them up. E agrees with C and D late on
// and with F early on; a comparison that joined range results loosely would group them.
TEST_F(Duplicates, LargeFilesEqualInSomeRangesOnlyAreNotCopies) {
    constexpr std::int64_t size = 100'000'000;  // three ranges
    constexpr std::int64_t early = 10'000'000;  // first range, outside the partial hash's samples
    constexpr std::int64_t late = 80'000'000;   // last range
    sparseWith(home / "r/a/f.bin", size);
    sparseWith(home / "r/bb/f.bin", size);
    sparseWith(home / "r/c/g.bin", size, {{late, 'c'}});
    sparseWith(home / "r/dd/g.bin", size, {{late, 'c'}});
    sparseWith(home / "r/e/h.bin", size, {{early, 'e'}, {late, 'c'}});
    sparseWith(home / "r/f/i.bin", size, {{early, 'e'}});
    std::set<std::vector<fs::path>> offered;
    for (const ScanItem& item : scan().items) offered.insert(item.paths);
    EXPECT_EQ(offered, (std::set<std::vector<fs::path>>{{home / "r/bb/f.bin"}, {home / "r/dd/g.bin"}}));
}

// Hard links are one stored file: deleting one frees nothing, and the "kept" copy would be the
// very file offered. They count as one file, represented by one of their paths.
TEST_F(Duplicates, HardLinksAreOneFileNotDuplicatesOfEachOther) {
    const auto a = sparseWith(home / "x/a.bin", MB50, {{1, 'q'}});
    testfs::makeDir(home / "y");
    fs::create_hard_link(a, home / "y/a.bin");
    EXPECT_TRUE(scan().items.empty());

    // With a real copy (whose path is longer than either link) the copy is offered, and no
    // link of the kept file is.
    const auto copy = sparseWith(home / "z/copy/a.bin", MB50, {{1, 'q'}});
    DiskIndex::invalidate();
    const auto items = scan().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].subtitle, "2 kopya · orijinal korunur");
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{copy});
    EXPECT_NE(inodeOf(items[0].paths[0]), inodeOf(a));
}

TEST(DuplicateClones, AReflinkCloneIsOneContentLikeAHardLink) {
    testfs::TempDir dir("cow");
    ScopedCowMount cow(dir.path());
    if (!cow.mounted()) GTEST_SKIP() << "no copy-on-write file system can be made and mounted here";
    const fs::path data = cow.path() / "ev/data";
    const auto a = dataFile(data / "a.bin", 6'000'000);
    ASSERT_TRUE(cloneFile(a, data / "klon/a.bin"));
    ::sync();
    const auto ofA = extentsOf(a);
    const auto ofClone = extentsOf(data / "klon/a.bin");
    ASSERT_TRUE(ofA && ofClone) << "the file system reports a clone's extents as shared";
    EXPECT_TRUE(Extents::sameStorage(*ofA, *ofClone));

    const Scanner scanner{cow.path() / "ev"};
    EXPECT_TRUE(scanner.scanDuplicates({data}, 1'000'000).items.empty()) << "removing either frees nothing";

    // A real copy beside them is offered; the clone of the kept file is not.
    const auto copy = dataFile(data / "kopya/uzun/a.bin", 6'000'000);
    ::sync();
    EXPECT_FALSE(extentsOf(copy).has_value());
    const auto items = scanner.scanDuplicates({data}, 1'000'000).items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].subtitle, "2 kopya · orijinal korunur");
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{copy});
}

// The home index is built first; what happens to the files after that must not produce a
// group from a file that is no longer there or no longer the file that was found.
TEST_F(Duplicates, FilesGoneOrChangedSinceTheyWereIndexedAreLeftOut) {
    sparseWith(home / "a/gone.bin", MB50);
    sparseWith(home / "b/gone.bin", MB50);
    sparseWith(home / "a/link.bin", 7'000'000);
    sparseWith(home / "b/link.bin", 7'000'000);
    sparseWith(home / "a/dir.bin", 8'000'000);
    sparseWith(home / "b/dir.bin", 8'000'000);
    sparseWith(home / "a/grown.bin", 9'000'000);
    sparseWith(home / "b/grown.bin", 9'000'000);
    sparseWith(home / "a/kept.bin", 6'000'000);
    sparseWith(home / "b/kept.bin", 6'000'000);
    sparseWith(home / "c/kept.bin", 6'000'000);
    DiskIndex::shared(home.path(), 600);

    fs::remove(home / "b/gone.bin");
    fs::remove(home / "b/link.bin");  // replaced by a link to its twin: never followed
    fs::create_symlink(home / "a/link.bin", home / "b/link.bin");
    fs::remove(home / "b/dir.bin");
    testfs::makeDir(home / "b/dir.bin");
    fs::resize_file(home / "b/grown.bin", 9'000'001);
    fs::remove(home / "c/kept.bin");

    const auto items = scan().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "kept.bin");
    EXPECT_EQ(items[0].subtitle, "2 kopya · orijinal korunur");
}

TEST_F(Duplicates, UnreadableFileIsLeftOut) {
    if (testfs::runningAsRoot()) GTEST_SKIP() << "root reads every file";
    sparseWith(home / "a/f.bin", MB50);
    const auto readable = sparseWith(home / "bb/f.bin", MB50);
    ::chmod(sparseWith(home / "ccc/f.bin", MB50).c_str(), 0);
    const auto items = scan().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{readable});

    fs::remove(readable);  // every file but one unreadable: no item
    DiskIndex::invalidate();
    EXPECT_TRUE(scan().items.empty());
}

// A copy below any excluded folder or inside a package is never a candidate, so the original
// alone forms no group; a file that is itself named like a package still is one.
TEST_F(Duplicates, ExcludedFoldersAndPackagesHoldNoCandidates) {
    sparseWith(home / "Media/orig.bin", 6'000'000);
    for (const char* folder : {"node_modules", ".git", "Pods", "build", ".Trash", "Library", "DerivedData", ".cache",
                               "Caches", "X.app", "P.photoslibrary", "F.framework", "B.bundle", "A.xcarchive",
                               "L.photolibrary", "M.musiclibrary", "T.tvlibrary"})
        sparseWith(home / "Media" / folder / "deeper/orig.bin", 6'000'000);
    EXPECT_TRUE(scan().items.empty());

    const auto named = sparseWith(home / "Media/sub/Tool.app", 6'000'000);
    DiskIndex::invalidate();
    const auto items = scan().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{named});
}

TEST_F(Duplicates, MinimumSizeIsInclusive) {
    sparseWith(home / "a/f", 6'000'000);
    sparseWith(home / "b/f", 6'000'000);
    EXPECT_EQ(scan(6'000'000).items.size(), 1u);
    EXPECT_TRUE(scan(6'000'001).items.empty());
}

TEST_F(Duplicates, IndexListsNothingBelowFiveMillionBytes) {
    sparseWith(home / "a/f", 4'999'999);
    sparseWith(home / "b/f", 4'999'999);
    EXPECT_TRUE(scan(1).items.empty());
}

// Other bases are walked: small files count, excluded folders are pruned, links not followed.
TEST_F(Duplicates, OtherBasesAreWalked) {
    testfs::writeFile(home / "data/a.txt", 1000, 'k');
    testfs::writeFile(home / "data/sub/a.txt", 1000, 'k');
    testfs::writeFile(home / "data/node_modules/a.txt", 1000, 'k');
    testfs::writeFile(home / "elsewhere/a.txt", 1000, 'k');
    fs::create_directory_symlink(home / "elsewhere", home / "data/link");
    const auto items = Scanner{home.path()}.scanDuplicates({home / "data", home / "missing"}, 1000);
    ASSERT_EQ(items.items.size(), 1u);
    EXPECT_EQ(items.items[0].paths, std::vector<fs::path>{home / "data/sub/a.txt"});
    EXPECT_TRUE(Scanner{home.path()}.scanDuplicates({home / "data"}, 1001).items.empty());
}

// Small files skip the partial hash and large groups are hashed whole before the comparison:
// neither shortcut may group files that differ. Forty copies of one small and of one larger
// file, each beside near copies differing in their last byte (the small ones) or in the
// middle (the larger ones, which agree on the first and last mebibyte).
TEST_F(Duplicates, SmallFilesAndGroupsLargerThanTheOpenFileBoundAreExact) {
    constexpr std::int64_t small = 1'500'000;
    constexpr std::int64_t larger = 3 * 1'048'576 + 7;
    for (int i = 0; i < 40; ++i) {
        sparseWith(home / "s" / ("copy" + std::to_string(i)), small, {{0, 'a'}});
        sparseWith(home / "l" / ("copy" + std::to_string(i)), larger, {{0, 'b'}});
    }
    for (int i = 0; i < 3; ++i) {
        sparseWith(home / "s" / ("near" + std::to_string(i)), small, {{0, 'a'}, {small - 1, static_cast<char>('x' + i)}});
        sparseWith(home / "l" / ("near" + std::to_string(i)), larger, {{0, 'b'}, {larger / 2, static_cast<char>('x' + i)}});
    }
    const auto items = Scanner{home.path()}.scanDuplicates({home / "s", home / "l"}, 1).items;
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        EXPECT_EQ(item.subtitle, "40 kopya · orijinal korunur");
        for (const auto& path : item.paths) EXPECT_EQ(path.filename().string().rfind("copy", 0), 0u) << path;
    }
}

// The copy kept is the one that matters, not the one with the shortest path: a copy an editing
// project uses, one in a protected folder, or one inside a project stays and the others are
// offered; a group whose every copy is used or protected offers nothing.
TEST_F(Duplicates, TheCopyThatMattersIsKept) {
    const fs::path h = home.path();
    const auto clip = sparseWith(home / "Movies/Kanal/bolum-1/kullanilan/klip.mov", MB50, {{1, 'k'}});
    const auto clipCopy = sparseWith(home / "x/klip.mov", MB50, {{1, 'k'}});
    testfs::writeText(home / "Movies/Kanal/bolum-1/edit.kdenlive",
                      "<mlt><property name=\"resource\">" + clip.string() + "</property></mlt>");
    const auto archived = sparseWith(home / "Arsiv/2023/tez/veri.h5", MB50, {{2, 'a'}});
    const auto archivedCopy = sparseWith(home / "y/veri.h5", MB50, {{2, 'a'}});
    const auto logo = sparseWith(home / "Code/app/assets/logo.psd", MB50, {{3, 'l'}});
    const auto logoCopy = sparseWith(home / "z/logo.psd", MB50, {{3, 'l'}});
    sparseWith(home / "Arsiv/a/both.bin", MB50, {{4, 'b'}});
    sparseWith(home / "Arsiv/b/both.bin", MB50, {{4, 'b'}});
    // A project in one of the user's own scan folders, outside the usual video folders, uses
    // the longer of two copies.
    const auto shot = sparseWith(home / "Isler/kurgu/kaynak/ham/cekim.mov", MB50, {{5, 's'}});
    const auto shotCopy = sparseWith(home / "w/cekim.mov", MB50, {{5, 's'}});
    testfs::writeText(home / "Isler/kurgu/edit.kdenlive",
                      "<mlt><property name=\"resource\">" + shot.string() + "</property></mlt>");

    ScanConfig config;
    config.protectedPaths = {"~/Arsiv"};
    config.bases = {home / "Isler"};
    const auto items = Scanner{h}.scanDuplicates({h}, 1'000'000, config, {home / "Code/app"}).items;
    std::set<std::vector<fs::path>> offered;
    for (const auto& item : items) offered.insert(item.paths);
    EXPECT_EQ(offered, (std::set<std::vector<fs::path>>{{clipCopy}, {archivedCopy}, {logoCopy}, {shotCopy}}));
}
