// The clone test over extent lists: which pairs of files are one stored content.
#include "platform/Extents.h"

#include <gtest/gtest.h>

#include <linux/fiemap.h>

#include <optional>
#include <vector>

namespace {

using Extents::Extent;

constexpr std::uint32_t shared = FIEMAP_EXTENT_SHARED;
// Marks the final extent of a file, which is how a reader tells a finished map from one that
// merely stopped.
constexpr std::uint32_t last = FIEMAP_EXTENT_LAST;

TEST(Extents, ClonesAreFilesWhoseEveryExtentLiesAtTheSameSharedAddress) {
    // Each extent gives the offset in the file, the address on the disk, the length and the flags.
    const std::vector<Extent> file = {{0, 1'000'000, 65'536, shared}, {65'536, 5'000'000, 4'096, shared | last}};
    struct Case {
        const char* name;
        std::vector<Extent> other;
        bool clone;
    };
    // Only the storage covered matters, not how it is cut up. In the split case 4,096 + 61,440 =
    // 65,536 bytes, and the second piece starts at 1,000,000 + 4,096 = 1,004,096, so both lists
    // describe one run. Flags that make an address unreliable rule a clone out even where offsets,
    // addresses and lengths agree.
    const Case cases[] = {
        {"the same extents", file, true},
        {"the same extents reported in another order", {file[1], file[0]}, true},
        {"the same storage split differently",
         {{0, 1'000'000, 4'096, shared}, {4'096, 1'004'096, 61'440, shared}, {65'536, 5'000'000, 4'096, shared | last}},
         true},
        {"merged by the file system", {{0, 1'000'000, 65'536, shared | FIEMAP_EXTENT_MERGED}, file[1]}, true},
        {"one extent rewritten since the clone", {file[0], {65'536, 7'000'000, 4'096, last}}, false},
        {"one extent no longer shared, though still at the same address", {file[0], {65'536, 5'000'000, 4'096, last}},
         false},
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
        // The relation must be symmetric. A test that only looked up the extents of the first list
        // in the second would accept the hole case in one direction.
        EXPECT_EQ(Extents::sameStorage(c.other, file), c.clone) << c.name << " (the other way round)";
    }
    // Holes at the same offsets hold zeros in both files.
    const std::vector<Extent> sparse = {{0, 1'000'000, 4'096, shared}, {1'048'576, 2'000'000, 4'096, shared | last}};
    // Nothing is mapped between 4,096 and 1,048,576 here. A gap is no obstacle as long as both
    // files have it, unlike the hole case above.
    EXPECT_TRUE(Extents::sameStorage(sparse, sparse));
}

// Reading a file's map in batches: only a map read to its last extent, every extent shared,
// describes the file. A partial list taken for the whole file would make a file whose unread
// part is its own look like a clone, and its copy would then be taken for free space.
TEST(Extents, OnlyAWholeMapOfSharedExtentsIsRead) {
    using Batches = std::vector<std::optional<std::vector<Extent>>>;
    // The three extents join without gaps: `a` ends at 65,536 where `b` begins, and `b` ends at
    // 131,072 where `end` begins.
    const Extent a{0, 1'000'000, 65'536, shared}, b{65'536, 2'000'000, 65'536, shared},
        end{131'072, 3'000'000, 4'096, shared | last};
    struct Case {
        const char* name;
        // A nullopt entry is a query that failed; an empty vector is a query that succeeded and
        // returned no extents. Both must lead to no result unless the last extent was already
        // seen.
        Batches batches;  // the answers to the successive queries
        std::optional<std::vector<Extent>> read;
    };
    // The zero-length and backward cases also guard progress: the next query starts where the
    // batch ended, so an extent that does not move that point forward could make the reading go on
    // for ever.
    const Case cases[] = {
        {"one batch ending in the last extent", {std::vector{a, b, end}}, std::vector{a, b, end}},
        {"two batches", {std::vector{a, b}, std::vector{end}}, std::vector{a, b, end}},
        {"the second query fails", {std::vector{a, b}, std::nullopt}, std::nullopt},
        {"the answers end without the last extent", {std::vector{a, b}, std::vector<Extent>{}}, std::nullopt},
        {"no extent at all (an empty file)", {std::vector<Extent>{}}, std::nullopt},
        {"the file system cannot tell", {std::nullopt}, std::nullopt},
        {"one extent not shared in a later batch", {std::vector{a}, std::vector{Extent{65'536, 2'000'000, 65'536, 0}, end}},
         std::nullopt},
        {"an extent of no length", {std::vector{a, Extent{65'536, 2'000'000, 0, shared}, end}}, std::nullopt},
        {"a batch that goes back instead of on", {std::vector{a}, std::vector{a}}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> starts;
        // Plays the file system: it records where each query starts and hands out the scripted
        // batches in order. The second argument does not affect the answer.
        const auto read = Extents::sharedExtents([&](std::uint64_t start, std::uint32_t) {
            starts.push_back(start);
            // Past the end of the script it reports failure instead of indexing out of range, so a
            // reader that asks too often still stops and is caught by the count below.
            return starts.size() <= c.batches.size() ? c.batches[starts.size() - 1] : std::optional<std::vector<Extent>>{};
        });
        EXPECT_EQ(read, c.read) << c.name;
        // Fewer queries than batches are allowed, because a reader may give up as soon as one
        // extent disqualifies the file.
        EXPECT_LE(starts.size(), c.batches.size()) << c.name << ": asked again after the answer was settled";
        if (starts.size() > 1) {
            // After the batch {a, b} the next query must start at 65,536 + 65,536 = 131,072. A
            // smaller start would read extents twice, a larger one would skip some.
            EXPECT_EQ(starts[1], c.batches[0]->back().logical + c.batches[0]->back().length) << c.name << ": goes on after the first batch";
        }
    }
}

TEST(Extents, OnlyPlainlySharedExtentsCount) {
    EXPECT_TRUE(Extents::plainlyShared(shared));
    // The last and merged flags say nothing against the address, so they may accompany the shared
    // flag.
    EXPECT_TRUE(Extents::plainlyShared(shared | last | FIEMAP_EXTENT_MERGED));
    EXPECT_FALSE(Extents::plainlyShared(last)) << "not shared";
    // Being shared is not enough: an encryption flag beside it disqualifies the extent.
    EXPECT_FALSE(Extents::plainlyShared(shared | FIEMAP_EXTENT_DATA_ENCRYPTED));
}

}  // namespace
