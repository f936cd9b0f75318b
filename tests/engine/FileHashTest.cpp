/*
 * Pins what FileHash::full returns for small, huge, missing, locked and linked files, each set up
 * in a temporary folder. A digest comes back as text, and nullopt means there is none.
 */
#include "engine/FileHash.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FileHash, KnownDigestsAsLowerCaseHex) {
    testfs::TempDir dir;
    EXPECT_EQ(FileHash::full(testfs::writeText(dir / "abc", "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An empty file still has a digest, the SHA-256 of zero bytes, unlike the missing one below.
    EXPECT_EQ(FileHash::full(testfs::writeText(dir / "empty", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(FileHash::full(dir / "missing"), std::nullopt);
}

// Up to 256 MiB the whole content is hashed; one byte more and only samples are, marked "s".
TEST(FileHash, SamplesOnlyAbove256MiB) {
    testfs::TempDir dir;
    const auto whole = FileHash::full(testfs::sparseFile(dir / "whole", FileHash::sampledAbove));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 64u);
    EXPECT_NE(whole->front(), 's');

    const auto sampled = FileHash::full(testfs::sparseFile(dir / "sampled", FileHash::sampledAbove + 1));
    ASSERT_TRUE(sampled);
    // 64 hex digits for 256 bits, plus the mark; as "s" is no hex digit, a sampled hash can never
    // equal a whole one.
    EXPECT_EQ(sampled->size(), 65u);
    EXPECT_EQ(sampled->front(), 's');
}

TEST(FileHash, UnreadableFileHasNoHash) {
    if (testfs::runningAsRoot()) GTEST_SKIP() << "root reads every file";
    testfs::TempDir dir;
    const auto f = testfs::writeText(dir / "locked", "secret");
    ::chmod(f.c_str(), 0);
    EXPECT_EQ(FileHash::full(f), std::nullopt);
}

TEST(FileHash, SymbolicLinkIsNotFollowed) {
    testfs::TempDir dir;
    testfs::writeText(dir / "target", "abc");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    // The target is readable, so following the link would give the "abc" digest instead of
    // nullopt.
    EXPECT_EQ(FileHash::full(dir / "link"), std::nullopt);
}
