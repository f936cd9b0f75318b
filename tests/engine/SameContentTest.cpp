// The byte comparison that proves duplicates: exact sets whatever the mix of contents, files
// that changed or cannot be read left out, and a group far larger than the descriptors the
// process may hold.
#include "engine/SameContent.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

namespace fs = std::filesystem;

namespace {

SameContent::File candidate(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return {path, st.st_dev, st.st_ino};
}

// `base` with one byte changed at `offset`.
std::string changed(std::string base, std::size_t offset) {
    base[offset] = static_cast<char>(base[offset] ^ 0x5a);
    return base;
}

}  // namespace

TEST(SameContent, SetsAreExactForEveryMixOfContents) {
    testfs::TempDir dir;
    // Larger than one read chunk, so differences in the first, a middle and the last chunk are
    // each found in a different pass.
    std::string base(2 * 1024 * 1024 + 333, '\0');
    for (std::size_t i = 0; i < base.size(); ++i) base[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string contents[] = {
        base,                              // 0: A
        changed(base, 0),                  // 1: B, differs in its first byte
        base,                              // 2: A
        changed(base, base.size() / 2),    // 3: C, differs in the middle
        changed(base, 0),                  // 4: B
        base,                              // 5: A
        changed(base, base.size() - 1),    // 6: D, differs in its last byte, alone
        changed(base, base.size() / 2),    // 7: C
    };
    std::vector<SameContent::File> files;
    for (std::size_t i = 0; i < std::size(contents); ++i)
        files.push_back(candidate(testfs::writeText(dir / ("f" + std::to_string(i)), contents[i])));
    const auto size = static_cast<std::int64_t>(base.size());
    EXPECT_EQ(SameContent::equalSets(files, size),
              (std::vector<std::vector<std::size_t>>{{0, 2, 5}, {1, 4}, {3, 7}}));

    // The first file replaced by another inode since it was found: the others still pair up.
    testfs::writeText(dir / "f0.new", base);
    fs::rename(dir / "f0.new", dir / "f0");
    EXPECT_EQ(SameContent::equalSets(files, size),
              (std::vector<std::vector<std::size_t>>{{1, 4}, {2, 5}, {3, 7}}));

    // A member that grew after it was found is no longer the size compared.
    testfs::writeText(dir / "g0", base);
    testfs::writeText(dir / "g1", base);
    std::vector<SameContent::File> growing{candidate(dir / "g0"), candidate(dir / "g1")};
    testfs::writeText(dir / "g1", base + "x");  // rewritten in place: same inode, longer
    EXPECT_TRUE(SameContent::equalSets(growing, size).empty());
}

TEST(SameContent, UnreadableFileIsInNoSet) {
    if (testfs::runningAsRoot()) GTEST_SKIP() << "root reads every file";
    testfs::TempDir dir;
    std::vector<SameContent::File> files;
    for (const char* name : {"a", "b", "c"}) files.push_back(candidate(testfs::writeText(dir / name, "same content")));
    ::chmod((dir / "a").c_str(), 0);
    EXPECT_EQ(SameContent::equalSets(files, 12), (std::vector<std::vector<std::size_t>>{{1, 2}}));
}

// A group of thousands of copies (a sample library, a cache copied around) must not need a
// descriptor per member: under a low limit every member is still compared and grouped.
TEST(SameContent, FiveThousandCopiesUnderALowDescriptorLimit) {
    testfs::TempDir dir;
    const std::string content(4096, 'q');
    std::vector<SameContent::File> files;
    for (int i = 0; i < 5000; ++i)
        files.push_back(candidate(testfs::writeText(dir / std::to_string(i / 100) / std::to_string(i), content)));
    files.push_back(candidate(testfs::writeText(dir / "odd", changed(content, 4095))));

    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(128, saved.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &low);
    const auto sets = SameContent::equalSets(files, 4096);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].size(), 5000u);
    EXPECT_EQ(sets[0].back(), 4999u);
}
