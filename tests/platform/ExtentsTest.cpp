// The clone test over extent lists: which pairs of files are one stored content.
#include "platform/Extents.h"

#include <gtest/gtest.h>

#include <linux/fiemap.h>

namespace {

using Extents::Extent;

constexpr std::uint32_t shared = FIEMAP_EXTENT_SHARED;
constexpr std::uint32_t last = FIEMAP_EXTENT_LAST;

TEST(Extents, ClonesAreFilesWhoseEveryExtentLiesAtTheSameSharedAddress) {
    const std::vector<Extent> file = {{0, 1'000'000, 65'536, shared}, {65'536, 5'000'000, 4'096, shared | last}};
    struct Case {
        const char* name;
        std::vector<Extent> other;
        bool clone;
    };
    const Case cases[] = {
        {"the same extents", file, true},
        {"the same extents reported in another order", {file[1], file[0]}, true},
        {"the same storage split differently",
         {{0, 1'000'000, 4'096, shared}, {4'096, 1'004'096, 61'440, shared}, {65'536, 5'000'000, 4'096, shared | last}},
         true},
        {"merged by the file system", {{0, 1'000'000, 65'536, shared | FIEMAP_EXTENT_MERGED}, file[1]}, true},
        {"one extent rewritten since the clone", {file[0], {65'536, 7'000'000, 4'096, last}}, false},
        {"shared, but with a third file at another address",
         {file[0], {65'536, 7'000'000, 4'096, shared | last}},
         false},
        {"the same address at another offset", {{4'096, 1'000'000, 65'536, shared}, file[1]}, false},
        {"a hole where the other has data", {file[0]}, false},
        {"a shorter first extent (the rest of it rewritten)", {{0, 1'000'000, 32'768, shared}, file[1]}, false},
        {"compressed data: the address does not say which part",
         {file[0], {65'536, 5'000'000, 4'096, shared | FIEMAP_EXTENT_ENCODED}},
         false},
        {"data not yet on the disk",
         {file[0], {65'536, 0, 4'096, shared | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN}},
         false},
        {"inline data", {{0, 0, 4'096, shared | FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED}}, false},
        {"preallocated, never written", {file[0], {65'536, 5'000'000, 4'096, shared | FIEMAP_EXTENT_UNWRITTEN}}, false},
        {"no extents at all", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extents::sameStorage(file, c.other), c.clone) << c.name;
        EXPECT_EQ(Extents::sameStorage(c.other, file), c.clone) << c.name << " (the other way round)";
    }
    // Holes at the same offsets hold zeros in both files.
    const std::vector<Extent> sparse = {{0, 1'000'000, 4'096, shared}, {1'048'576, 2'000'000, 4'096, shared | last}};
    EXPECT_TRUE(Extents::sameStorage(sparse, sparse));
}

TEST(Extents, OnlyPlainlySharedExtentsCount) {
    EXPECT_TRUE(Extents::plainlyShared(shared));
    EXPECT_TRUE(Extents::plainlyShared(shared | last | FIEMAP_EXTENT_MERGED));
    EXPECT_FALSE(Extents::plainlyShared(last)) << "not shared";
    EXPECT_FALSE(Extents::plainlyShared(shared | FIEMAP_EXTENT_DATA_ENCRYPTED));
}

}  // namespace
