#include "engine/Disk.h"
#include "engine/Scanner.h"

#include "ChildProcess.h"
#include "DeepTree.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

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

// The automatic clean must not pull a build folder from under a running build: each
// compiler's process counts, and tools merely named like one do not. Checked by the pid of
// the process started here, so builds elsewhere on the machine do not change the answers.
TEST(IsBuildRunning, EachCompilerProcessCountsAndLookAlikesDoNot) {
    if (!std::filesystem::exists("/proc/self/comm")) GTEST_SKIP() << "no /proc";
    const std::pair<const char*, bool> cases[] = {
        {"clang", true},          {"cc1", true},       {"cc1plus", true},     {"cc1obj", true},
        {"rustc", true},          {"javac", true},     {"swift-frontend", true}, {"compile", true},
        {"myxcodebuildx", true},  {"clang-format", false}, {"cc1plusplus", false}, {"gcc", false},
        {"compiler", false},      {"rustc-wrapper", false},
    };
    for (const auto& [name, counts] : cases) {
        const ChildProcess process = ChildProcess::named(name);
        ASSERT_GT(process.pid(), 0);
        const auto builds = Scanner::runningBuilds();
        EXPECT_EQ(std::find(builds.begin(), builds.end(), process.pid()) != builds.end(), counts) << name;
        if (counts) {
            EXPECT_TRUE(Scanner::isBuildRunning()) << name;
        }
    }
}

// The desktop smoke test skips its automatic-clean check while a build runs, so it must know
// the same process names as the probe.
TEST(IsBuildRunning, SmokeTestKnowsTheSameCompilerNames) {
    const std::string script =
        testfs::readText(std::filesystem::path(ORBELLE_SOURCE_DIR) / "tests/smoke/desktop_smoke.sh");
    const std::string prefix = "compiler_processes=(";
    const auto at = script.find(prefix);
    ASSERT_NE(at, std::string::npos);
    const std::string list = script.substr(at + prefix.size(), script.find(')', at) - at - prefix.size());
    std::vector<std::string> names;
    std::istringstream words(list);
    for (std::string word; words >> word;) names.push_back(word);
    EXPECT_EQ(names, Scanner::compilerProcessNames());
}
