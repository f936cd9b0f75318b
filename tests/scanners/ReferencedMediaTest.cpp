// Media paths that editing projects reference: which project files are read, what the path
// pattern finds in them, and the test whether a path is, or holds, a referenced one.
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(IsReferenced, FolderHoldingAReferenceIsReferencedButNotItsContents) {
    testfs::TempDir dir;
    const auto movies = testfs::makeDir(dir / "Movies");
    const auto p = testfs::makeDir(movies / "p");
    fs::create_directory_symlink(p, movies / "plink");
    const std::string clip = (p / "clip.mov").native();
    const struct {
        fs::path path;
        std::vector<std::string> refs;
        bool expected;
    } cases[] = {
        {p, {clip}, true},
        {p, {p.native()}, true},
        {p / "", {clip}, true},
        {p, {(movies / "p2/clip.mov").native()}, false},
        {p, {movies.native()}, false},
        {p / "clip.mov/inner", {clip}, false},
        {movies / "plink", {clip}, true},
        {p, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scanner::isReferenced(c.path, c.refs), c.expected) << c.path << " refs " << c.refs.size();
}

}  // namespace
