#include "engine/DiskIndex.h"

#include "DeepTree.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using testfs::allocated;

namespace {

// The index's maps computed the plainest way: one recursive lstat walk applying the record
// rule to every regular file, with no units, threads or shortcuts. A file with several links
// adds its bytes once, through the one path that carries them.
using Sums = std::map<std::string, std::int64_t>;

struct Reference {
    Sums tree;
    Sums growth;
    std::set<std::tuple<std::string, std::int64_t, std::int64_t>> bigFiles;  // rel, size, allocated
    std::int64_t fileCount = 0;
};

std::string join(const std::vector<std::string>& parts, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += (i ? "/" : "") + parts[i];
    return s;
}

void referenceRecord(const std::vector<std::string>& rel, const struct stat& st, bool carries, Reference& r) {
    // Compared in seconds: the reference must not overflow on the dates it checks.
    const std::int64_t cutoff = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch()).count() - 86'400;
    const std::int64_t allocatedBytes = static_cast<std::int64_t>(st.st_blocks) * 512;
    const std::int64_t bytes = carries ? allocatedBytes : 0;
    ++r.fileCount;
    if (bytes >= 1) {
        for (std::size_t k = 1; k <= std::min<std::size_t>(rel.size(), 5); ++k) r.tree[join(rel, k)] += bytes;
        if (st.st_mtim.tv_sec >= cutoff + 1 && bytes >= 1'000'000) {
            std::string key = join(rel, std::min<std::size_t>(rel.size() - 1, 4));
            r.growth[key.empty() ? rel[0] : key] += bytes;
        }
    }
    if (st.st_size >= 5'000'000) r.bigFiles.emplace(join(rel, rel.size()), st.st_size, allocatedBytes);
}

struct FoundFile {
    std::vector<std::string> rel;
    struct stat st;
};

void referenceWalk(const fs::path& dir, std::vector<std::string>& rel, dev_t device, std::vector<FoundFile>& found) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || (rel.empty() && name == ".Trash")) continue;
        if (rel == std::vector<std::string>{".local", "share"} && name == "Trash") continue;
        struct stat st {};
        if (::lstat((dir / name).c_str(), &st) != 0) continue;
        rel.push_back(name);
        if (S_ISDIR(st.st_mode) && st.st_dev == device) referenceWalk(dir / name, rel, device, found);
        if (S_ISREG(st.st_mode)) found.push_back({rel, st});
        rel.pop_back();
    }
    ::closedir(d);
}

// Which link of a linked file carries its bytes depends on which thread met it first; the
// index shows it by the file's own tree key (links at most five components deep). Exactly one
// link may carry them: the one with a key, else the only link too deep to have one.
std::set<std::size_t> carriers(const std::vector<FoundFile>& found, const DiskIndex& index) {
    std::map<std::pair<dev_t, ino_t>, std::vector<std::size_t>> links;
    std::set<std::size_t> carrying;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].st.st_nlink > 1) links[{found[i].st.st_dev, found[i].st.st_ino}].push_back(i);
        else carrying.insert(i);
    }
    for (const auto& [inode, paths] : links) {
        std::vector<std::size_t> keyed, deep;
        for (std::size_t i : paths) {
            if (found[i].rel.size() > 5) deep.push_back(i);
            else if (index.tree.count(join(found[i].rel, found[i].rel.size())) != 0) keyed.push_back(i);
        }
        if (found[paths.front()].st.st_blocks == 0) continue;
        EXPECT_LE(keyed.size(), 1u) << "a linked file counted through several paths: "
                                  << join(found[paths[0]].rel, found[paths[0]].rel.size());
        if (keyed.size() == 1) carrying.insert(keyed.front());
        else if (deep.size() == 1) carrying.insert(deep.front());
        else ADD_FAILURE() << "no path carries the linked file " << join(found[paths[0]].rel, found[paths[0]].rel.size());
    }
    return carrying;
}

Reference reference(const fs::path& home, const DiskIndex& index) {
    Reference r;
    struct stat st {};
    ::stat(home.c_str(), &st);
    std::vector<std::string> rel;
    std::vector<FoundFile> found;
    referenceWalk(home, rel, st.st_dev, found);
    const auto carrying = carriers(found, index);
    for (std::size_t i = 0; i < found.size(); ++i) referenceRecord(found[i].rel, found[i].st, carrying.count(i) != 0, r);
    return r;
}

void expectMatchesReference(const DiskIndex& index, const fs::path& home) {
    const Reference ref = reference(home, index);
    EXPECT_EQ(Sums(index.tree.begin(), index.tree.end()), ref.tree);
    EXPECT_EQ(Sums(index.growth.begin(), index.growth.end()), ref.growth);
    EXPECT_EQ(index.fileCount, ref.fileCount);
    std::set<std::tuple<std::string, std::int64_t, std::int64_t>> big;
    for (const auto& b : index.bigFiles) {
        EXPECT_EQ(b.url, home / join(b.rel, b.rel.size()));
        big.emplace(join(b.rel, b.rel.size()), b.size, b.allocated);
    }
    EXPECT_EQ(big, ref.bigFiles);
    EXPECT_EQ(index.bigFiles.size(), ref.bigFiles.size());
}

// A fake home holding every case the record rule and the unit division have to get right.
void buildFixture(const fs::path& h) {
    using testfs::writeFile;
    writeFile(h / "notes.txt", 100);
    writeFile(h / "top.bin", 6'000'000);                       // in home: own tree and growth key
    writeFile(h / "a/b/c/d/e.bin", 3000);                        // five components: own key
    writeFile(h / "a/b/c/d/e/f/g/h.bin", 2'000'000);             // eight deep: growth under a/b/c/d
    writeFile(h / "a/b/level3.txt", 10);                         // a single entry above the units
    writeFile(h / "Library/Caches/app/sub/x/y", 4000);           // units one level deeper
    writeFile(h / "Library/Caches/app/top", 5000);               // a single entry there
    writeFile(h / "Library/Caches/loose", 6000);
    writeFile(h / "Library/Preferences/p/q/r", 7000);            // an ordinary third level
    writeFile(h / "media/clips/2024/raw/a.mov", 5'000'000);      // exactly the big-file size
    writeFile(h / "media/clips/2024/raw/b.mov", 4'999'999);      // one byte short
    testfs::sparseFile(h / "cloud/x/y/placeholder", 6'000'000);  // big, but no blocks
    writeFile(h / "old/x/y/z/old.bin", 2'000'000);
    testfs::setAgeDays(h / "old/x/y/z/old.bin", 2);
    writeFile(h / "grow/x/small", 999'000);  // 244 blocks: below the growth size
    writeFile(h / "grow/x/large", 1'000'000);
    writeFile(h / ".Trash/trashed", 9000);      // the top-level Trash is never indexed
    writeFile(h / ".local/share/Trash/files/big.iso", 6'000'000);  // nor the platform's Trash
    writeFile(h / ".local/share/Trash/info/big.iso.trashinfo", 100);
    writeFile(h / ".local/share/kept", 100);
    writeFile(h / "a/.Trash/kept", 9000);       // a deeper one is
    writeFile(h / "hard/1/2/orig", 300'000);    // hard links count once per build
    fs::create_hard_link(h / "hard/1/2/orig", h / "hard/link");
    testfs::makeDir(h / "hard/1/2/3/4/5/6");
    fs::create_hard_link(h / "hard/1/2/orig", h / "hard/1/2/3/4/5/6/link");
    writeFile(h / "links/x/y/one", 6'000'000);  // linked across units, big and recent
    testfs::makeDir(h / "links/z/w");
    fs::create_hard_link(h / "links/x/y/one", h / "links/z/w/two");
    fs::create_hard_link(h / "links/x/y/one", h / "links/x/y/three");
    testfs::makeDir(h / "loop/1/2/3");
    fs::create_directory_symlink(h / "loop", h / "loop/1/2/3/back");  // a link loop
    fs::create_directory_symlink(h / "a", h / "linkTop");             // links at every level
    fs::create_directory_symlink(h / "a", h / "loop/linkSecond");
    fs::create_directory_symlink(h / "a", h / "loop/1/linkThird");
    fs::create_symlink(h / "top.bin", h / "a/b/c/fileLink");
    fs::create_symlink("/nonexistent", h / "dangling");
    // Enough work below one unit that idle threads are handed folders.
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        fs::path p = h / "wide/one/unit";
        for (int depth = static_cast<int>(rng() % 7); depth >= 0; --depth) p /= "d" + std::to_string(rng() % 5);
        writeFile(p / ("f" + std::to_string(i)), rng() % 20'000);
    }
}

std::int64_t at(const DiskIndex& index, const std::string& key) {
    const auto it = index.tree.find(key);
    return it == index.tree.end() ? -1 : it->second;
}

}  // namespace

TEST(DiskIndexBuild, MapsMatchAPlainRecursiveWalk) {
    testfs::TempDir home("home");
    const fs::path& h = home.path();
    buildFixture(h);
    ASSERT_LT(allocated(h / "grow/x/small"), 1'000'000);
    ASSERT_GE(allocated(h / "grow/x/large"), 1'000'000);

    const auto index = DiskIndex::build(h);
    expectMatchesReference(*index, h);
    EXPECT_EQ(index->home, h);

    // The rules the reference encodes, spelled out where a mistake would hide.
    EXPECT_EQ(at(*index, "notes.txt"), allocated(h / "notes.txt"));
    EXPECT_EQ(index->growth.at("top.bin"), allocated(h / "top.bin"));
    EXPECT_EQ(at(*index, "a/b/c/d/e.bin"), allocated(h / "a/b/c/d/e.bin"));
    EXPECT_EQ(at(*index, "a/b/c/d/e"), allocated(h / "a/b/c/d/e/f/g/h.bin"));
    EXPECT_EQ(at(*index, "a/b/c/d/e/f"), -1);
    EXPECT_EQ(index->growth.at("a/b/c/d"), allocated(h / "a/b/c/d/e/f/g/h.bin"));
    EXPECT_EQ(index->growth.count("old/x/y/z"), 0u);
    EXPECT_EQ(index->growth.at("grow/x"), allocated(h / "grow/x/large"));
    EXPECT_EQ(at(*index, ".Trash"), -1);
    EXPECT_EQ(at(*index, ".local"), allocated(h / ".local/share/kept"));
    EXPECT_EQ(at(*index, "a/.Trash/kept"), allocated(h / "a/.Trash/kept"));
    EXPECT_EQ(at(*index, "hard"), allocated(h / "hard/link"));
    EXPECT_EQ(at(*index, "hard/link"), allocated(h / "hard/link"));  // met first, above the units
    EXPECT_EQ(at(*index, "links"), allocated(h / "links/x/y/one"));
    const auto growthAt = [&](const std::string& key) {
        const auto it = index->growth.find(key);
        return it == index->growth.end() ? 0 : it->second;
    };
    EXPECT_EQ(growthAt("links/x/y") + growthAt("links/z/w"), allocated(h / "links/x/y/one"));
    EXPECT_EQ(at(*index, "linkTop"), -1);
    EXPECT_EQ(at(*index, "loop"), -1);
    EXPECT_EQ(at(*index, "cloud"), -1);
    EXPECT_EQ(at(*index, "Library/Caches"),
              allocated(h / "Library/Caches/app/sub/x/y") + allocated(h / "Library/Caches/app/top") +
                  allocated(h / "Library/Caches/loose"));
    std::set<std::string> big;
    for (const auto& b : index->bigFiles) big.insert(join(b.rel, b.rel.size()));
    // Every link keeps its place in the big-file list, with the file's own allocated size.
    EXPECT_EQ(big, (std::set<std::string>{"top.bin", "media/clips/2024/raw/a.mov", "cloud/x/y/placeholder",
                                          "links/x/y/one", "links/z/w/two", "links/x/y/three"}));
}

// The tree shapes the benchmark measures, small: a wide home (hundreds of top folders listed
// by several threads, and so many loose files that the home's own listing is shared out), a
// chain 45 levels deep below a unit, and large folders (above the units and inside one)
// whose entries are shared out among the threads, some of them folders with deeper files.
TEST(DiskIndexBuild, WideDeepAndFlatShapesMatchAPlainRecursiveWalk) {
    testfs::TempDir home("home");
    const fs::path& h = home.path();
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        fs::path p = h / ("top" + std::to_string(i));
        for (int depth = static_cast<int>(rng() % 4); depth > 0; --depth) p /= "d" + std::to_string(rng() % 3);
        testfs::writeFile(p / ("f" + std::to_string(i)), 1 + rng() % 9000);
    }
    for (int i = 0; i < 4500; ++i) testfs::writeFile(h / ("loose" + std::to_string(i)), 1 + rng() % 5000);
    testfs::writeFile(h / ".Trash/trashed", 9000);
    fs::path chain = h / "Projects/app/node_modules";
    for (int level = 1; level <= 45; ++level) {
        chain /= "c" + std::to_string(level);
        testfs::writeFile(chain / "f", 100 + static_cast<std::uint64_t>(level));
    }
    for (const char* big : {"flat", "a/b/c/flat"}) {
        for (int i = 0; i < 5000; ++i) {
            const fs::path entry = h / big / ("e" + std::to_string(i));
            if (i % 500 == 7) testfs::writeFile(entry / "x/y/z/deeper", 2000 + static_cast<std::uint64_t>(i));
            else testfs::writeFile(entry, 10);
        }
    }
    const auto index = DiskIndex::build(h);
    expectMatchesReference(*index, h);
}

// Chains of folders deeper than the descriptor limit, one per unit and more of them than
// there are threads, so every thread is deep in a chain at once: the walk keeps a bounded
// number of folders open, so every file is counted (it used to hold one descriptor per level
// and silently skip whatever lay below the limit).
TEST(DiskIndexBuild, ChainsDeeperThanTheDescriptorLimitAreCountedWhole) {
    testfs::TempDir dir;
    const testfs::ScopedTmpfs fast(dir / "home", 256 << 20);  // where permitted: far quicker
    const fs::path h = testfs::makeDir(dir / "home");
    constexpr int kChains = 20;
    std::vector<std::unique_ptr<testfs::FolderChain>> chains;
    std::int64_t chainBytes = 0;
    for (int i = 0; i < kChains; ++i) {
        const fs::path unit = testfs::makeDir(h / "deep" / ("u" + std::to_string(i)) / "node_modules");
        chains.push_back(std::make_unique<testfs::FolderChain>(unit, 1'100, std::vector<int>{2, 600, 1'100}));
        chainBytes += chains.back()->fileBytes();
    }
    const auto beside = testfs::writeFile(h / "deep/beside", 100);
    std::shared_ptr<const DiskIndex> index;
    {
        const testfs::DescriptorLimit limit(1024);
        index = DiskIndex::build(h);
    }
    EXPECT_EQ(index->fileCount, 3 * kChains + 1);
    EXPECT_EQ(at(*index, "deep"), chainBytes + allocated(beside));
    EXPECT_EQ(at(*index, "deep/u0/node_modules/d/d"), chains.front()->fileBytes());
}

// Archives and broken tools leave files dated far outside what the clock holds; the index
// saturates such dates instead of overflowing (the sanitizer build checks that).
TEST(DiskIndexBuild, FileDatesFarOutsideTheClockRangeSaturate) {
    testfs::TempDir home("home");
    const fs::path& h = home.path();
    struct Dated {
        const char* rel;
        std::int64_t seconds;
    };
    const Dated dated[] = {{"far/x/y/year2286.bin", 9'900'000'000}, {"far/x/y/year1901.bin", -2'100'000'000},
                           {"far/top2286.bin", 9'900'000'000}};
    for (const Dated& d : dated) {
        const auto file = testfs::writeFile(h / d.rel, 6'000'000);
        const timespec times[2] = {{d.seconds, 0}, {d.seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    const auto index = DiskIndex::build(h);
    expectMatchesReference(*index, h);
    const auto now = std::chrono::system_clock::now();
    for (const auto& b : index->bigFiles) {
        ASSERT_TRUE(b.modified) << b.url;
        if (b.rel.back() == "year1901.bin") EXPECT_LT(b.modified->time_since_epoch().count(), 0);
        else EXPECT_GT(*b.modified, now + std::chrono::hours(24 * 365 * 50)) << b.url;
        // Subtracting today from a saturated date still fits the clock.
        EXPECT_NE(std::chrono::duration_cast<std::chrono::hours>(*b.modified - now).count(), 0);
    }
}

TEST(DiskIndexBuild, UnreadableFolderCountsAsEmpty) {
    if (testfs::runningAsRoot()) GTEST_SKIP() << "root reads every folder";
    testfs::TempDir home("home");
    const fs::path& h = home.path();
    testfs::writeFile(h / "a/b/c/locked/secret", 100'000);
    testfs::writeFile(h / "lockedTop/secret", 100'000);
    const auto open = testfs::writeFile(h / "a/b/c/open", 100);
    ::chmod((h / "a/b/c/locked").c_str(), 0);
    ::chmod((h / "lockedTop").c_str(), 0);
    const auto index = DiskIndex::build(h);
    expectMatchesReference(*index, h);
    EXPECT_EQ(at(*index, "a"), allocated(open));
    EXPECT_EQ(at(*index, "lockedTop"), -1);
    EXPECT_EQ(index->fileCount, 1);
}

TEST(DiskIndexBuild, FilesOnANestedMountAreNotCounted) {
    testfs::TempDir home("home");
    const fs::path& h = home.path();
    const auto kept = testfs::writeFile(h / "a/b/c/d/kept", 10'000);
    testfs::makeDir(h / "a/b/c/d/mnt");
    testfs::makeDir(h / "topmnt");
    if (::mount("tmpfs", (h / "a/b/c/d/mnt").c_str(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    ::mount("tmpfs", (h / "topmnt").c_str(), "tmpfs", 0, "size=16m");
    struct Unmount {
        fs::path a, b;
        ~Unmount() {
            ::umount2(a.c_str(), MNT_DETACH);
            ::umount2(b.c_str(), MNT_DETACH);
        }
    } unmount{h / "a/b/c/d/mnt", h / "topmnt"};
    testfs::writeFile(h / "a/b/c/d/mnt/hidden", 2'000'000);
    testfs::writeFile(h / "topmnt/x/y/z/hidden", 6'000'000);

    const auto index = DiskIndex::build(h);
    expectMatchesReference(*index, h);
    EXPECT_EQ(index->fileCount, 1);
    EXPECT_EQ(at(*index, "a"), allocated(kept));
    EXPECT_TRUE(index->bigFiles.empty());
}

TEST(DiskIndexBuild, UnreadableHomeGivesAnEmptyIndex) {
    testfs::TempDir dir;
    const auto index = DiskIndex::build(dir / "missing");
    EXPECT_TRUE(index->tree.empty());
    EXPECT_EQ(index->fileCount, 0);
}

namespace {

class DiskIndexCache : public ::testing::Test {
protected:
    void SetUp() override {
        testfs::writeFile(home.path() / "a/file", 5000);
        DiskIndex::invalidate();
        DiskIndex::setBuildHook([this] {
            builds.fetch_add(1);
            if (slowBuild) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (holdBuild) {
                std::unique_lock lock(holdMutex);
                building = true;
                holdChanged.notify_all();
                holdChanged.wait(lock, [this] { return released; });
            }
            if (failNext.exchange(false)) throw std::runtime_error("injected");
        });
    }
    void TearDown() override {
        DiskIndex::setBuildHook({});
        DiskIndex::invalidate();
    }

    // Two threads asking for the index at the same moment.
    std::pair<std::shared_ptr<const DiskIndex>, std::shared_ptr<const DiskIndex>> twoCallersAtOnce() {
        std::shared_ptr<const DiskIndex> first, second;
        std::thread t1([&] { first = DiskIndex::shared(home.path(), 600); });
        std::thread t2([&] { second = DiskIndex::shared(home.path(), 600); });
        t1.join();
        t2.join();
        return {first, second};
    }

    testfs::TempDir home{"home"};
    std::atomic<int> builds{0};
    std::atomic<bool> slowBuild{false};
    std::atomic<bool> failNext{false};
    // A build held inside until the test releases it.
    std::atomic<bool> holdBuild{false};
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool building = false;
    bool released = false;
};

}  // namespace

TEST_F(DiskIndexCache, TwoCallersAtOnceShareOneBuild) {
    slowBuild = true;
    const auto [first, second] = twoCallersAtOnce();
    EXPECT_EQ(builds.load(), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->fileCount, 1);
}

TEST_F(DiskIndexCache, ReusesAFreshIndexAndRebuildsAnOldOne) {
    const auto first = DiskIndex::shared(home.path(), 600);
    EXPECT_EQ(DiskIndex::shared(home.path() / "", 600), first);  // same folder, other spelling
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto second = DiskIndex::shared(home.path(), 0.02);
    EXPECT_NE(second, first);
    EXPECT_EQ(builds.load(), 2);
    EXPECT_EQ(DiskIndex::shared(home.path(), 600), second);
    EXPECT_EQ(first->fileCount, 1);  // a replaced index stays usable by whoever holds it
}

TEST_F(DiskIndexCache, AnotherHomeIsBuiltAndReplacesTheCachedOne) {
    testfs::TempDir other("other");
    const auto first = DiskIndex::shared(home.path(), 600);
    const auto second = DiskIndex::shared(other.path(), 600);
    EXPECT_EQ(second->home, other.path());
    EXPECT_EQ(second->fileCount, 0);
    EXPECT_NE(DiskIndex::shared(home.path(), 600), first);
    EXPECT_EQ(builds.load(), 3);
}

TEST_F(DiskIndexCache, InvalidateDropsTheIndex) {
    const auto first = DiskIndex::shared(home.path(), 600);
    DiskIndex::invalidate();
    EXPECT_NE(DiskIndex::shared(home.path(), 600), first);
    EXPECT_EQ(builds.load(), 2);
}

TEST_F(DiskIndexCache, ABuildRunningDuringInvalidateStillPublishes) {
    holdBuild = true;
    std::shared_ptr<const DiskIndex> built;
    std::thread t([&] { built = DiskIndex::shared(home.path(), 600); });
    {
        std::unique_lock lock(holdMutex);
        holdChanged.wait(lock, [this] { return building; });
    }
    DiskIndex::invalidate();
    {
        const std::lock_guard lock(holdMutex);
        released = true;
    }
    holdChanged.notify_all();
    t.join();
    EXPECT_EQ(DiskIndex::shared(home.path(), 600), built);
    EXPECT_EQ(builds.load(), 1);
}

TEST_F(DiskIndexCache, AFailedBuildReleasesItsWaitersAndPublishesNothing) {
    slowBuild = true;
    failNext = true;
    const auto [first, second] = twoCallersAtOnce();
    EXPECT_EQ(builds.load(), 2);  // the waiter built again after the failure
    EXPECT_EQ(first->fileCount + second->fileCount, 1);
    const auto cached = DiskIndex::shared(home.path(), 600);
    EXPECT_EQ(cached->fileCount, 1);
    EXPECT_EQ(builds.load(), 2);
}
