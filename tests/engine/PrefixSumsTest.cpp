#include "engine/PrefixSums.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

// The sums iterate over their shards as one map: with most shards empty (one or three keys)
// as with all of them full, every key is met exactly once, and lookups agree with iteration.
TEST(PrefixSums, SeenAsOneMapWhateverTheShardsHold) {
    for (const int keys : {0, 1, 3, 1000}) {
        SCOPED_TRACE(keys);
        PrefixSums::Map source;
        for (int i = 0; i < keys; ++i) source.emplace("dir" + std::to_string(i % 7) + "/f" + std::to_string(i), i + 1);
        const PrefixSums sums(source);

        std::map<std::string, std::int64_t> seen;
        for (const auto& [key, bytes] : sums) EXPECT_TRUE(seen.emplace(key, bytes).second) << "met twice: " << key;
        EXPECT_EQ(seen, (std::map<std::string, std::int64_t>(source.begin(), source.end())));
        EXPECT_EQ(sums.size(), source.size());
        EXPECT_EQ(sums.empty(), keys == 0);
        EXPECT_EQ(sums.begin() == sums.end(), keys == 0);

        for (const auto& [key, bytes] : source) {
            const auto it = sums.find(key);
            ASSERT_NE(it, sums.end()) << key;
            EXPECT_EQ(it->first, key);
            EXPECT_EQ(it->second, bytes);
            EXPECT_EQ(sums.count(key), 1u);
            EXPECT_EQ(sums.at(key), bytes);
        }
        EXPECT_EQ(sums.find("dir1"), sums.end());
        EXPECT_EQ(sums.count("dir1"), 0u);
        EXPECT_THROW((void)sums.at("dir1"), std::out_of_range);
    }
}

}  // namespace
