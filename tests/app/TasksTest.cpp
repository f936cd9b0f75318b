// The task service's promises: a throwing task is a failure, not the end of the program; a
// result whose context is gone is dropped; one change at a time; stored-value writes in order;
// and whoever destroys the application object can wait for every thread first.
#include "app/Tasks.h"

#include "AppStateWorld.h"

#include <QObject>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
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

// Out of threads (a process limit reached): the task fails as a throwing one does, and what it
// held is given back, or the next clean would be refused until a restart and the store queue
// would never move again.
TEST(Tasks, ATaskWhoseThreadCannotStartFailsAndGivesBackWhatItHeld) {
    QtTestApp::ensure();
    bool threadsLeft = false;
    Tasks tasks([&threadsLeft](std::function<void()> fn) {
        if (!threadsLeft) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread(std::move(fn)).detach();
    });
    QObject context;
    for (const Tasks::Kind kind : {Tasks::Kind::change, Tasks::Kind::store, Tasks::Kind::read}) {
        std::optional<std::string> failure;
        ASSERT_TRUE(tasks.start(
            kind, [] { return Tasks::Finish{}; }, &context, [] {}, [&](const std::string& e) { failure = e; }));
        ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
        EXPECT_NE(failure->find("could not be started"), std::string::npos) << *failure;
    }
    EXPECT_FALSE(tasks.changeRunning());
    threadsLeft = true;
    bool changed = false, stored = false;
    EXPECT_TRUE(tasks.run<int>(Tasks::Kind::change, [] { return 1; }, &context, [&](Tasks::Outcome<int>) { changed = true; }))
        << "the failed change was given back";
    tasks.run<int>(Tasks::Kind::store, [] { return 1; }, &context, [&](Tasks::Outcome<int>) { stored = true; });
    tasks.flushStores();
    EXPECT_TRUE(stored) << "the failed store let the next one run";
    ASSERT_TRUE(waitFor([&] { return changed; }));
}

// The real thread start, made to fail by a process limit in a child process of its own (a
// death test): the thread that never started must not be waited for. The limit binds only an
// ordinary user, so a child running as root gives its rights up first.
TEST(TasksDeathTest, WaitForThreadsDoesNotWaitForAThreadThatNeverStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        QtTestApp::ensure();
        Tasks tasks;
        QObject context;
        rlimit limit{};
        ::getrlimit(RLIMIT_NPROC, &limit);
        const rlimit none{0, limit.rlim_max};
        ::setrlimit(RLIMIT_NPROC, &none);
        bool failed = false;
        tasks.start(Tasks::Kind::read, [] { return Tasks::Finish{}; }, &context, {}, [&](const std::string&) { failed = true; });
        ::setrlimit(RLIMIT_NPROC, &limit);
        if (!waitFor([&] { return failed; })) std::_Exit(4);  // the limit did not hold here
        ::alarm(30);
        Tasks::waitForThreads();
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit 3: cannot give up root; 4: threads could still start; killed by SIGALRM: waitForThreads() "
                                                          "waited for the thread that never started";
}

// A finishing step runs on the main thread; one that throws there is the task's failure (the
// failure handler hears of it), not the end of the program.
TEST(Tasks, AFinishingStepThatThrowsOnTheMainThreadIsAFailure) {
    QtTestApp::ensure();
    Tasks tasks;
    QObject context;
    struct Case {
        const char* what;
        Tasks::Finish finish;
        Tasks::Finish succeeded;
        bool failedHandlerThrows;
    };
    const auto throwing = [] { throw std::runtime_error("yazılamadı"); };
    const Case cases[] = {
        {"the work's finishing step", throwing, [] {}, false},
        {"the success handler", [] {}, throwing, false},
        {"and the failure handler too", throwing, [] {}, true},
    };
    for (const Case& c : cases) {
        std::optional<std::string> failure;
        ASSERT_TRUE(tasks.start(
            Tasks::Kind::change, [&c] { return c.finish; }, &context, c.succeeded, [&](const std::string& e) {
                failure = e;
                if (c.failedHandlerThrows) throw std::logic_error("again");
            }));
        ASSERT_TRUE(waitFor([&] { return failure.has_value(); })) << c.what;
        EXPECT_EQ(*failure, "yazılamadı") << c.what;
        EXPECT_FALSE(tasks.changeRunning()) << c.what;
    }
}

// The settings written twice and then flushed at quit: the first write's finishing step (its
// "saved" state) must not land after the second's, or the older state is the one shown.
TEST(Tasks, FlushStoresLandsTheRunningStoresFinishingStepBeforeTheNextOnes) {
    QtTestApp::ensure();
    Tasks tasks;
    QObject context;
    std::vector<int> landed;
    for (int i = 0; i < 3; ++i)
        tasks.start(Tasks::Kind::store, [&landed, i]() -> Tasks::Finish { return [&landed, i] { landed.push_back(i); }; },
                    &context);
    tasks.flushStores();  // no event handled before: the first one's step is still queued
    ASSERT_TRUE(waitFor([&] { return landed.size() >= 3; }));
    EXPECT_EQ(landed, (std::vector<int>{0, 1, 2}));
}
