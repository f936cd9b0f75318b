// Test entry point of the binaries without windows: the tests run inside a fresh sandbox (see
// Sandbox.h), removed at exit unless ORBELLE_KEEP_SANDBOX is set.
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto run = sandbox::enter();
    if (run.empty())
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    sandbox::leave(run);
    return status;
}
