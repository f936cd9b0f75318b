#include "engine/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(Parallel, EveryItemRunsOnceWhateverTheThreadCount) {
    struct Case {
        std::size_t count;
        std::size_t threads;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{10, 3}, Case{5, 0}, Case{3, 8}}) {
        SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads");
        std::vector<std::atomic<int>> runs(c.count);
        Parallel::forEach(c.count, c.threads, [&](std::size_t i) { ++runs[i]; });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    }
}

TEST(Parallel, AThrowingItemStopsFurtherItemsAndReachesTheCaller) {
    std::vector<std::atomic<int>> runs(5);
    EXPECT_THROW(Parallel::forEach(5, 1,
                                   [&](std::size_t i) {
                                       ++runs[i];
                                       if (i == 1) throw std::runtime_error("item failed");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(runs[0].load() + runs[1].load(), 2);
    EXPECT_EQ(runs[2].load() + runs[3].load() + runs[4].load(), 0);
}
