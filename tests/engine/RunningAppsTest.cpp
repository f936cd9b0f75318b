/*
 * Checks how RunningApps finds an application's processes and decides that one has ended. The
 * first test feeds hand-written proc entries to the end check, so each state is fixed in advance.
 * The second starts a real child from a temporary bundle, looks it up by identifier, then follows
 * that same instance through kill and cleanup.
 */
#include "engine/RunningApps.h"

#include "ChildProcess.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A /proc entry with the given state letter and start time.
void fakeProcess(const fs::path& proc, pid_t pid, char state, unsigned long long start) {
    const fs::path d = proc / std::to_string(pid);
    // The start time must stay the 22nd field, where Linux puts it. The name holds a space on
    // purpose: splitting the line at blanks alone would shift every later field by one.
    testfs::writeText(d / "stat", std::to_string(pid) + " (a b) " + state +
                                      " 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " + std::to_string(start) + " 0 0\n");
    testfs::writeText(d / "status", "Name:\ta b\nUid:\t1000\t1000\t1000\t1000\n");
}

}  // namespace

TEST(RunningApps, InstanceEndsWhenGoneReusedOrZombie) {
    testfs::TempDir proc("proc");
    fakeProcess(proc.path(), 10, 'S', 500);
    fakeProcess(proc.path(), 11, 'Z', 500);
    fakeProcess(proc.path(), 12, 'R', 999);
    struct Case {
        const char* name;
        RunningApps::Instance instance;
        bool ended;
    };
    // An instance is a pid plus a start time. Pid 12 is alive but started at 999, not 500, so the
    // recorded instance has ended; pid 13 has no entry at all.
    const Case cases[] = {
        {"still running", {10, 500}, false},
        {"zombie", {11, 500}, true},
        {"pid reused by a process with another start time", {12, 500}, true},
        {"gone", {13, 500}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(RunningApps::ended(c.instance, proc.path()), c.ended) << c.name;
}

TEST(RunningApps, FindsTheProcessesOfOneBundleByIdentifier) {
    testfs::TempDir dir("apps");
    const fs::path bundle = dir / "Uyku.app";
    testfs::writeText(bundle / "Contents/Info.plist",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                      "<string>com.example.Uyku</string></dict></plist>");
    const fs::path exe = testfs::makeDir(bundle / "Contents/MacOS") / "uyku";
    // A copy rather than a link, since Linux reports a linked program under its target, which lies
    // outside the bundle.
    fs::copy_file("/bin/sleep", exe);
    // Optional, so the child can be destroyed before the test ends.
    std::optional<ChildProcess> child(std::in_place, exe);
    const std::vector<RunningApps::Instance> found = RunningApps::instances("com.example.Uyku");
    // Stops the test here on a mismatch, because found[0] is read below.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, child->pid());
    EXPECT_FALSE(RunningApps::ended(found[0]));
    EXPECT_TRUE(RunningApps::instances("com.example.uyku").empty()) << "the identifier must match exactly";

    // Killed but not yet reaped: a zombie, which has ended. The kernel marks it so a moment
    // after the signal, so the test waits for that state (with a generous deadline).
    ::kill(child->pid(), SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!RunningApps::ended(found[0]) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop can also leave at the deadline, so the state is checked again.
    EXPECT_TRUE(RunningApps::ended(found[0])) << "a killed child not yet reaped is a zombie";
    child.reset();
    EXPECT_TRUE(RunningApps::ended(found[0]));
}
