#include "platform/SafeRemove.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;

TEST(SafeRemove, RemovesFilesFoldersAndHiddenEntries) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "f/.hidden/deep/x", 100);
    testfs::writeFile(dir / "f/y", 100);
    testfs::writeFile(dir / "file", 10);
    EXPECT_TRUE(SafeRemove::remove(dir / "f").ok());
    EXPECT_TRUE(SafeRemove::remove(dir / "file").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "f")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "file")));
    EXPECT_EQ(SafeRemove::remove(dir / "missing").error, ENOENT);
}

TEST(SafeRemove, SymbolicLinksAreRemovedAsLinksOnly) {
    testfs::TempDir dir;
    const auto target = testfs::writeFile(dir / "outside/keep/precious", 100);
    testfs::writeFile(dir / "build/obj", 100);
    fs::create_directory_symlink(dir / "outside", dir / "build/link");
    fs::create_directory_symlink(dir / "outside", dir / "toplink");
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    EXPECT_TRUE(SafeRemove::remove(dir / "build").ok());
    EXPECT_TRUE(SafeRemove::remove(dir / "toplink").ok());
    EXPECT_TRUE(SafeRemove::remove(dir / "dangling").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "build")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "toplink")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dangling")));
    EXPECT_EQ(testfs::readText(target), std::string(100, 'x'));
}

TEST(SafeRemove, ALinkInTheParentChainIsRefused) {
    testfs::TempDir dir;
    const auto target = testfs::writeFile(dir / "outside/data/file", 100);
    fs::create_directory_symlink(dir / "outside", dir / "swapped");
    const auto result = SafeRemove::remove(dir / "swapped/data");
    EXPECT_EQ(result.error, ELOOP);
    EXPECT_TRUE(fs::exists(target));
}

TEST(SafeRemove, MountPointsAreNeitherEnteredNorRemoved) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "build/obj/a.o", 100);
    testfs::ScopedTmpfs mount(dir / "build/obj/mnt", 1 << 20);
    if (!mount.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    const auto mounted = testfs::writeFile(dir / "build/obj/mnt/data", 100);

    const auto result = SafeRemove::remove(dir / "build");
    EXPECT_EQ(result.error, EBUSY);
    ASSERT_EQ(result.kept.size(), 1u);
    EXPECT_EQ(result.kept[0], dir / "build/obj/mnt");
    EXPECT_TRUE(fs::exists(mounted));
    EXPECT_FALSE(fs::exists(dir / "build/obj/a.o"));
    // The mount point itself, asked for directly, is refused too.
    EXPECT_EQ(SafeRemove::remove(dir / "build/obj/mnt").error, EBUSY);
    EXPECT_TRUE(fs::exists(mounted));
}
