#include "engine/Disk.h"
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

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
    if (!std::filesystem::exists("/usr/bin/pgrep")) GTEST_SKIP() << "no pgrep";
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
