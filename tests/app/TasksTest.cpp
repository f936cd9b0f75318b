// The task service's promises: a throwing task is a failure, not the end of the program; a
// result whose context is gone is dropped; one change at a time; stored-value writes in order;
// and whoever destroys the application object can wait for every thread first.
#include "app/Tasks.h"

#include "AppStateWorld.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace appstate_test;

TEST(Tasks, AThrowingTaskArrivesAsAFailureOnTheMainThread) {
    QtTestApp::ensure();
    Tasks tasks;
    QObject context;
    struct Case {
        const char* what;
        std::function<int()> work;
        std::string error;
    };
    const Case cases[] = {
        {"a standard exception", []() -> int { throw std::runtime_error("disk kayboldu"); }, "disk kayboldu"},
        {"anything else", []() -> int { throw 42; }, "unknown exception"},
        {"no throw", [] { return 7; }, ""},
    };
    for (const Case& c : cases) {
        std::optional<Tasks::Outcome<int>> got;
        std::thread::id ranOn;
        ASSERT_TRUE(tasks.run<int>(Tasks::Kind::change, c.work, &context, [&](Tasks::Outcome<int> outcome) {
            ranOn = std::this_thread::get_id();
            got = std::move(outcome);
        })) << c.what;
        ASSERT_TRUE(waitFor([&] { return got.has_value(); })) << c.what;
        EXPECT_EQ(ranOn, std::this_thread::get_id()) << c.what;
        EXPECT_EQ(got->error, c.error) << c.what;
        EXPECT_EQ(got->value.has_value(), c.error.empty()) << c.what;
        EXPECT_FALSE(tasks.changeRunning()) << c.what << ": a failed change still ends";
    }
}

TEST(Tasks, AResultWhoseContextDiedIsDropped) {
    QtTestApp::ensure();
    Tasks tasks;
    Gate gate;
    gate.close();
    bool delivered = false;
    bool failed = false;
    auto context = std::make_unique<QObject>();
    tasks.start(
        Tasks::Kind::read,
        [&gate]() -> Tasks::Finish {
            gate.pass();
            return [] {};
        },
        context.get(), [&] { delivered = true; }, [&](const std::string&) { failed = true; });
    ASSERT_TRUE(waitFor([&] { return gate.someoneWaiting(); }));
    context.reset();
    gate.open();
    Tasks::waitForThreads();
    spin(50ms);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(failed);
}

// A task may outlive the service that started it (a scan still walking the disk while the
// model goes): its result then goes nowhere.
TEST(Tasks, ATaskEndingAfterItsServiceTouchesNothing) {
    QtTestApp::ensure();
    Gate gate;
    gate.close();
    bool delivered = false;
    QObject context;
    {
        Tasks tasks;
        tasks.run<int>(
            Tasks::Kind::read,
            [&gate] {
                gate.pass();
                return 1;
            },
            &context, [&](Tasks::Outcome<int>) { delivered = true; });
        ASSERT_TRUE(waitFor([&] { return gate.someoneWaiting(); }));
    }
    gate.open();
    Tasks::waitForThreads();
    spin(50ms);
    EXPECT_FALSE(delivered);
}

TEST(Tasks, ASecondChangeIsRefusedWhileOneRuns) {
    QtTestApp::ensure();
    Tasks tasks;
    QObject context;
    Gate gate;
    gate.close();
    int ran = 0;
    const auto change = [&] {
        return tasks.run<int>(
            Tasks::Kind::change,
            [&gate] {
                gate.pass();
                return 1;
            },
            &context, [&](Tasks::Outcome<int>) { ++ran; });
    };
    ASSERT_TRUE(change());
    EXPECT_TRUE(tasks.changeRunning());
    EXPECT_FALSE(change()) << "a task";
    EXPECT_FALSE(tasks.holdChange()) << "a change held on the main thread";
    bool read = false;
    EXPECT_TRUE(tasks.run<int>(Tasks::Kind::read, [] { return 2; }, &context, [&](Tasks::Outcome<int>) { read = true; }))
        << "reading goes on beside a change";
    ASSERT_TRUE(waitFor([&] { return read; }));
    bool idle = false;
    tasks.whenNoChange([&] { idle = true; });
    EXPECT_FALSE(idle);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idle; }));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(tasks.changeRunning());

    {
        const std::shared_ptr<void> held = tasks.holdChange();
        ASSERT_TRUE(held);
        EXPECT_FALSE(change());
    }
    EXPECT_TRUE(change()) << "the held change ended with its handle";
    tasks.quit();
    ASSERT_TRUE(waitFor([&] { return !tasks.changeRunning(); }));
    EXPECT_FALSE(change()) << "no change starts once the application quits";
    EXPECT_TRUE(tasks.quitToken()->load());
}

// Settings written twice in a row: the second write must not overtake the first, or the older
// state would be the one left on disk.
TEST(Tasks, StoreTasksRunOneAfterTheOtherInOrderAndFlushWaitsForThem) {
    QtTestApp::ensure();
    Tasks tasks;
    QObject context;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 6; ++i)
        tasks.start(
            Tasks::Kind::store,
            [&, i]() -> Tasks::Finish {
                if (inside.fetch_add(1) != 0) overlapped = true;
                std::this_thread::sleep_for(2ms);
                {
                    const std::lock_guard lock(mutex);
                    order.push_back(i);
                }
                inside.fetch_sub(1);
                return {};
            },
            &context);
    tasks.flushStores();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(overlapped);
}

TEST(Tasks, WaitForThreadsReturnsOnlyAfterEveryTaskAndItsCapturesAreGone) {
    QtTestApp::ensure();
    Tasks tasks;
    QObject context;
    std::atomic<int> finished{0};
    auto held = std::make_shared<int>(7);
    for (int i = 0; i < 4; ++i)
        tasks.start(
            Tasks::Kind::read,
            [&finished, held, i]() -> Tasks::Finish {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 * (i + 1)));
                finished.fetch_add(1);
                return {};
            },
            &context);
    Tasks::waitForThreads();
    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(held.use_count(), 1);
    Tasks::waitForThreads();  // nothing running: at once
}
