// The self-pipe that turns termination signals into a Qt signal: delivery on the event loop,
// one instance at a time, and the previous dispositions restored afterwards.
#include "app/QuitSignals.h"

#include "AppStateWorld.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using appstate_test::waitFor;

sighandler_t currentHandler(int number) {
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler;
}

TEST(QuitSignals, EachCaughtSignalArrivesOnTheEventLoopAndDispositionsComeBack) {
    QtTestApp::ensure();
    const sighandler_t before = currentHandler(SIGTERM);
    {
        QuitSignals quitSignals;
        ASSERT_TRUE(quitSignals.installed());
        std::vector<int> got;
        QObject::connect(&quitSignals, &QuitSignals::received, [&](int n) { got.push_back(n); });
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        ::raise(SIGINT);
        // The handler only writes; nothing is delivered until the loop turns.
        EXPECT_TRUE(got.empty());
        ASSERT_TRUE(waitFor([&] { return got.size() == 3; }));
        EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));

        // A second instance would steal the pipe: it catches nothing.
        QuitSignals second;
        EXPECT_FALSE(second.installed());
    }
    EXPECT_EQ(currentHandler(SIGTERM), before);
    // A later instance works again.
    QuitSignals again({SIGUSR1});
    ASSERT_TRUE(again.installed());
    int got = 0;
    QObject::connect(&again, &QuitSignals::received, [&](int n) { got = n; });
    ::raise(SIGUSR1);
    EXPECT_TRUE(waitFor([&] { return got == SIGUSR1; }));
}

}  // namespace
