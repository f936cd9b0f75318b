/*
 * Checks which items a parallel loop runs, how a failure leaves it and at what priority its
 * threads work. The work passed to Parallel::forEach writes into atomic slots that outlive the
 * call, and the assertions read them after it has returned or thrown. The priority test samples
 * the caller before and after, so a change left behind on the calling thread would show.
 */
#include "engine/Parallel.h"

#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(Parallel, EveryItemRunsOnceWhateverTheThreadCount) {
    struct Case {
        std::size_t count;
        std::size_t threads;
    };
    // The edges are no items at all, more threads than items (3 on 8) and a thread count of 0,
    // which must still run all five items.
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{10, 3}, Case{5, 0}, Case{3, 8}}) {
        SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads");
        std::vector<std::atomic<int>> runs(c.count);
        Parallel::forEach(c.count, c.threads, [&](std::size_t i) { ++runs[i]; });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    }
}

TEST(Parallel, AThrowingItemStopsFurtherItemsAndReachesTheCaller) {
    std::vector<std::atomic<int>> runs(5);
    // One thread makes the order certain: items 0 and 1 run, item 1 throws, and items 2 to 4 must
    // stay at 0.
    EXPECT_THROW(Parallel::forEach(5, 1,
                                   [&](std::size_t i) {
                                       ++runs[i];
                                       if (i == 1) throw std::runtime_error("item failed");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(runs[0].load() + runs[1].load(), 2);
    EXPECT_EQ(runs[2].load() + runs[3].load() + runs[4].load(), 0);
}

TEST(Parallel, BackgroundWorkAndTheThreadsItStartsRunBelowTheCallerWhoStaysAsItWas) {
    const int caller = ThreadPriority::current();
    // A larger number means a lower priority, so min stops the sum at the lowest level there is.
    const int lowered = std::min(ThreadPriority::lowestPriority, ThreadPriority::process() + ThreadPriority::backgroundSteps);
    std::vector<std::atomic<int>> seen(4);
    std::atomic<int> started{-100};
    std::vector<std::thread::id> threads(4);
    Parallel::forEach(
        4, 2,
        [&](std::size_t i) {
            seen[i] = ThreadPriority::current();
            threads[i] = std::this_thread::get_id();
            if (i == 0) std::thread([&] { started = ThreadPriority::current(); }).join();
        },
        Parallel::Priority::background);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].load(), lowered) << "item " << i;
        EXPECT_NE(threads[i], std::this_thread::get_id()) << "the caller only waits";
    }
    EXPECT_EQ(started.load(), lowered) << "a thread started by the work inherits its priority";
    EXPECT_EQ(ThreadPriority::current(), caller);

    // The helpers of ordinary work keep the caller's priority.
    std::atomic<int> plain{-100};
    Parallel::forEach(2, 2, [&](std::size_t) { plain = ThreadPriority::current(); });
    EXPECT_EQ(plain.load(), caller);
}
