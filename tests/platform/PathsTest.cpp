/*
 * Pins the path helpers, mostly as pure text functions with the home folder passed in as an
 * argument. Only the last test touches the disk, because resolving links needs real ones.
 */
#include "platform/Paths.h"

#include "TestFs.h"

#include <gtest/gtest.h>

TEST(Paths, StandardizeTable) {
    // Dots are resolved by text alone: in /u/h/Projects/../../etc the two steps up drop Projects
    // and h, leaving /u/etc. Steps above the root stay at the root, and "..." is an ordinary name.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/", "/a/b"},       {"/a//b", "/a/b"},   {"/a/./b", "/a/b"}, {"/a/b/../c", "/a/c"},
        {"/../..", "/"},         {"/", "/"},          {"/a/b/..", "/a"},  {"/u/h/Projects/../../etc", "/u/etc"},
        {"/a/.../b", "/a/.../b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Paths::standardize(in).string(), out) << in;
}

TEST(Paths, ExpandTilde) {
    EXPECT_EQ(Paths::expandTilde("~", "/home/u").string(), "/home/u");
    EXPECT_EQ(Paths::expandTilde("~/Work/", "/home/u").string(), "/home/u/Work");
    // Only "~" alone or before a slash means home; "~other" is kept as a plain name.
    EXPECT_EQ(Paths::expandTilde("~other/x", "/home/u").string(), Paths::standardize("~other/x").string());
    EXPECT_EQ(Paths::expandTilde("/abs/", "/home/u").string(), "/abs");
}

TEST(Paths, IsUnderNeedsAFolderBoundary) {
    EXPECT_TRUE(Paths::isUnder("/U/u/Work", "/U/u/Work"));
    EXPECT_TRUE(Paths::isUnder("/U/u/Work/app", "/U/u/Work"));
    // A bare string prefix test would accept this one, as "Workshop" begins with "Work".
    EXPECT_FALSE(Paths::isUnder("/U/u/Workshop", "/U/u/Work"));
    EXPECT_FALSE(Paths::isStrictlyUnder("/U/u/Work", "/U/u/Work"));
    // The root already ends in a slash, so a check that appends another one would look for "//"
    // and fail here.
    EXPECT_TRUE(Paths::isStrictlyUnder("/x", "/"));
}

TEST(Paths, TildeDisplayReplacesOnlyTheLeadingHome) {
    EXPECT_EQ(Paths::tildeDisplay("/home/u", "/home/u"), "~");
    EXPECT_EQ(Paths::tildeDisplay("/home/u/Movies/a", "/home/u"), "~/Movies/a");
    EXPECT_EQ(Paths::tildeDisplay("/home/user2/x", "/home/u"), "/home/user2/x");
    EXPECT_EQ(Paths::tildeDisplay("/mnt/home/u/x", "/home/u"), "/mnt/home/u/x");
    EXPECT_EQ(Paths::relativeToHome("/home/u/Movies/a", "/home/u"), "Movies/a");
    // A path outside home comes back whole, so the result is not always relative.
    EXPECT_EQ(Paths::relativeToHome("/elsewhere", "/home/u"), "/elsewhere");
}

TEST(Paths, ExtensionFollowsFoundation) {
    // A leading dot makes a hidden name and not an extension, a trailing dot gives an empty one,
    // and dots in parent folders do not count.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/movie.mov", "mov"}, {"/a/x.tar.gz", "gz"}, {"/a/.bashrc", ""},  {"/a/noext", ""},
        {"/a/trailing.", ""},    {"/a/b.app/", "app"},  {"/a.d/file", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Paths::extension(in), out) << in;
    EXPECT_EQ(Paths::stem("/a/x.tar.gz"), "x.tar");
    EXPECT_EQ(Paths::lastComponent("/a/b/"), "b");
}

TEST(Paths, ResolveExistingPrefixGoesThroughALinkedParent) {
    testfs::TempDir dir;
    testfs::makeDir(dir / "real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    // "not/yet" does not exist: the link before it is resolved and the rest is appended unchanged.
    EXPECT_EQ(Paths::resolveExistingPrefix(dir / "link/not/yet"), dir / "real/not/yet");
    EXPECT_EQ(Paths::resolveExistingPrefix(dir / "link/../real"), dir / "real");
}
