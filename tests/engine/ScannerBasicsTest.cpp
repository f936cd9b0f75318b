#include "engine/Disk.h"
#include "engine/Scanner.h"

#include "DeepTree.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

using testfs::allocated;

TEST(DirSize, PlainFileMeasuresItsOwnAllocatedSize) {
    testfs::TempDir dir;
    const auto f = testfs::writeFile(dir / "one", 1);
    EXPECT_EQ(Scanner::dirSize(f), allocated(f));
    EXPECT_GT(Scanner::dirSize(f), 1);  // a block, not the byte
    EXPECT_EQ(Scanner::dirSize(dir / "missing"), 0);
}

TEST(DirSize, FolderCountsHiddenFilesAndBundleContents) {
    testfs::TempDir dir;
    const auto a = testfs::writeFile(dir / "f/.hidden", 10000);
    const auto b = testfs::writeFile(dir / "f/Tool.app/Contents/MacOS/Tool", 50000);
    const auto c = testfs::writeFile(dir / "f/one", 1);
    EXPECT_EQ(Scanner::dirSize(dir / "f"), allocated(a) + allocated(b) + allocated(c));
}

TEST(DirSize, SymlinkToALargeOutsideFolderIsNotFollowed) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "outside/big", 4'000'000);
    const auto small = testfs::writeFile(dir / "f/small", 100);
    std::filesystem::create_directory_symlink(dir / "outside", dir / "f/link");
    const auto total = Scanner::dirSize(dir / "f");
    EXPECT_EQ(total, allocated(small) + allocated(dir / "f/link"));
    EXPECT_LT(total, 1'000'000);
    // The link itself, measured directly, is the link and not its target.
    EXPECT_LT(Scanner::dirSize(dir / "f/link"), 1'000'000);
}

TEST(DirSize, SparseFileCountsOnlyItsBlocks) {
    testfs::TempDir dir;
    testfs::sparseFile(dir / "f/sparse", 100'000'000);
    EXPECT_LT(Scanner::dirSize(dir / "f"), 1'000'000);
}

TEST(DirSize, UnreadableSubfolderCountsAsEmpty) {
    if (testfs::runningAsRoot()) GTEST_SKIP() << "root reads every folder";
    testfs::TempDir dir;
    testfs::writeFile(dir / "f/locked/secret", 100000);
    const auto open = testfs::writeFile(dir / "f/open", 100);
    ::chmod((dir / "f/locked").c_str(), 0);
    EXPECT_EQ(Scanner::dirSize(dir / "f"), allocated(open));
}

// du's rule: a file that several paths name occupies its blocks once per measurement, so a
// cargo build folder full of hard-linked binaries does not measure twice its size.
TEST(DirSize, HardLinkedFileCountsOncePerMeasurement) {
    testfs::TempDir dir;
    const auto original = testfs::allocatedFile(dir / "same/orig", 10'000'000);
    std::filesystem::create_hard_link(original, dir / "same/link1");
    std::filesystem::create_hard_link(original, dir / "same/link2");
    const auto shared = testfs::allocatedFile(dir / "a/orig", 10'000'000);
    const auto single = testfs::writeFile(dir / "b/own", 5000);
    std::filesystem::create_hard_link(shared, dir / "b/link");
    const std::int64_t ten = allocated(original);
    ASSERT_GE(ten, 10'000'000);

    struct Case {
        const char* what;
        std::vector<std::filesystem::path> paths;  // measured together
        std::int64_t expected;
    };
    const Case cases[] = {
        {"three links in one folder", {dir / "same"}, ten},
        {"one of the links measured directly", {dir / "same/link2"}, ten},
        {"first sibling alone", {dir / "a"}, ten},
        {"second sibling alone", {dir / "b"}, ten + allocated(single)},
        {"both siblings as one item", {dir / "a", dir / "b"}, ten + allocated(single)},
        {"the parent of both", {dir.path()}, 2 * ten + allocated(single)},
    };
    for (const Case& c : cases) {
        if (c.paths.size() == 1) {
            EXPECT_EQ(Scanner::dirSize(c.paths.front()), c.expected) << c.what;
        }
        EXPECT_EQ(Scanner::dirSize(c.paths), c.expected) << c.what;
    }
    // Separate calls each count the file: the once-only rule holds within one measurement.
    EXPECT_EQ(Scanner::dirSize(dir / "a") + Scanner::dirSize(dir / "b"), 2 * ten + allocated(single));
}

using testfs::DescriptorLimit;
using testfs::FolderChain;

TEST(DirSize, ChainDeeperThanTheDescriptorLimitIsMeasuredWhole) {
    testfs::TempDir dir;
    // On a tmpfs where the process may mount one: 25 000 folders are created and removed
    // there in a fraction of the time a disk needs.
    const testfs::ScopedTmpfs fast(dir / "root", 64 << 20);
    const FolderChain chain(dir / "root", 25'000, {1, 12'345, 25'000});
    const auto beside = testfs::writeFile(dir / "root/beside", 100);
    const DescriptorLimit limit(1024);
    EXPECT_EQ(Scanner::dirSize(dir / "root"), chain.fileBytes() + allocated(beside));
}

TEST(Disk, ReadsTheHomeVolumeAndZeroForAMissingPath) {
    EXPECT_GT(Disk::totalBytes(), 0);
    EXPECT_GE(Disk::totalBytes(), Disk::freeBytes());
    EXPECT_EQ(Disk::freeBytes("/no/such/volume"), 0);
    EXPECT_EQ(Disk::totalBytes("/no/such/volume"), 0);
}

namespace {

// Runs a copy of `sleep` under the process name `name` until destroyed.
class NamedSleeper {
public:
    NamedSleeper(const testfs::TempDir& dir, const std::string& name) {
        const auto exe = dir / name;
        std::filesystem::copy_file("/bin/sleep", exe);
        ::chmod(exe.c_str(), 0755);
        std::string arg0 = exe.string(), arg1 = "30";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, environ);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~NamedSleeper() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

TEST(IsBuildRunning, ExactClangOrAnyXcodebuild) {
    if (!std::filesystem::exists("/proc/self/comm")) GTEST_SKIP() << "no /proc";
    testfs::TempDir dir;
    // Other builds on this machine would make every case true; only check what we start.
    const bool before = Scanner::isBuildRunning();
    if (before) GTEST_SKIP() << "a compiler is already running here";
    {
        NamedSleeper s(dir, "clang-format");
        EXPECT_FALSE(Scanner::isBuildRunning());
    }
    {
        NamedSleeper s(dir, "clang");
        EXPECT_TRUE(Scanner::isBuildRunning());
    }
    {
        NamedSleeper s(dir, "myxcodebuildx");
        EXPECT_TRUE(Scanner::isBuildRunning());
    }
}
