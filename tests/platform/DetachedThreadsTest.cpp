// A test binary destroyed its application object while a view's inspection thread was about
// to post its result to it, and crashed at exit after every test had passed. Waiting must
// cover the whole thread: its function and the captures it holds.
#include "platform/DetachedThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(DetachedThreads, WaitAllReturnsOnlyAfterEveryFunctionAndItsCapturesAreGone) {
    std::atomic<int> finished{0};
    auto held = std::make_shared<int>(7);
    for (int i = 0; i < 4; ++i) {
        DetachedThreads::start([&finished, held, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * (i + 1)));
            finished.fetch_add(1);
        });
    }
    DetachedThreads::waitAll();
    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(DetachedThreads, WaitAllWithNothingRunningReturnsAtOnce) {
    DetachedThreads::waitAll();
    DetachedThreads::waitAll();
}
