// Child-process behaviour that scans and cleans depend on: time-outs that really end the
// call, error output that cannot block, grandchildren that cannot hold the call open, and
// pipes that never leak into another thread's child.
#include "platform/Process.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <linux/sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

ProcessResult sh(const std::string& script, double timeout, double grace = 5.0) {
    ProcessOptions o;
    o.killGraceSeconds = grace;
    return Process::run("/bin/sh", {"-c", script}, timeout, o);
}

// A new process on exactly `pid`, leading its own group and waiting for a signal, as any
// unrelated program could be once that id is free. Returns its pid, or -errno.
pid_t placeOn(pid_t pid) {
    pid_t wanted = pid;
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uintptr_t>(&wanted);
    args.set_tid_size = 1;
    const long r = ::syscall(SYS_clone3, &args, sizeof args);
    if (r == 0) {
        ::setpgid(0, 0);
        while (true) ::pause();
    }
    return r < 0 ? -errno : static_cast<pid_t>(r);
}

}  // namespace

TEST(Process, ReturnsOutputAndExitStatus) {
    auto r = sh("printf 'a b\\n'; exit 3", 10);
    EXPECT_TRUE(r.launched);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.output, "a b\n");
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(sh("true", 10).succeeded());
}

TEST(Process, MissingOrRelativeProgramDoesNotLaunch) {
    EXPECT_FALSE(Process::run("/nonexistent/tool", {}, 5).launched);
    EXPECT_FALSE(Process::run("sh", {"-c", "echo x"}, 5).launched);
}

TEST(Process, ArgumentsAreNotSplitOrInterpreted) {
    auto r = Process::run("/usr/bin/printf", {"%s|", "a b", "$HOME", ";ls"}, 5);
    EXPECT_EQ(r.output, "a b|$HOME|;ls|");
}

TEST(Process, LineThenSleepReturnsTheLineAtTheTimeout) {
    const auto start = Clock::now();
    auto r = sh("echo hi; sleep 100", 1);
    EXPECT_EQ(r.output, "hi\n");
    EXPECT_TRUE(r.timedOut);
    EXPECT_LT(secondsSince(start), 4.0);
}

TEST(Process, FloodedStandardErrorDoesNotBlockTheChild) {
    const auto start = Clock::now();
    auto r = sh("head -c 2000000 /dev/zero >&2; echo ok", 20);
    EXPECT_EQ(r.output, "ok\n");
    EXPECT_FALSE(r.timedOut);
    EXPECT_LT(secondsSince(start), 10.0);
}

TEST(Process, GrandchildHoldingTheOutputDoesNotHangTheCall) {
    const auto start = Clock::now();
    auto r = sh("sleep 100 & echo x", 1, 1);
    EXPECT_EQ(r.output, "x\n");
    EXPECT_LT(secondsSince(start), 6.0);
}

TEST(Process, DaemonThatLeftTheGroupDoesNotHangTheCall) {
    const auto start = Clock::now();
    auto r = sh("setsid sleep 100 & echo x", 1, 1);
    EXPECT_EQ(r.output, "x\n");
    EXPECT_LT(secondsSince(start), 6.0);
}

// The child exits at once, leaving a daemon that holds the output. Its pid (the group id) was
// reaped early and signalled at the time-out anyway: whatever had taken that id meanwhile got
// SIGTERM, and the call reported the child, which had exited 0, as timed out.
TEST(Process, NoGroupSignalAfterTheChildIsReapedAndItsOwnStatusIsReported) {
    testfs::TempDir dir;
    const auto pidFile = dir / "pid";
    ProcessResult r;
    std::atomic<bool> done{false};
    std::thread call([&] {
        r = sh("echo $$ > '" + pidFile.string() + "'; setsid sleep 4 & echo x; exit 0", 1.5, 0.5);
        done = true;
    });
    pid_t leader = 0;
    while (leader == 0 && !done) {
        std::ifstream in(pidFile);
        if (!(in >> leader)) leader = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Take the id the moment it is free, and keep it over the rest of the call.
    pid_t placed = -EEXIST;
    while (!done && placed == -EEXIST) {
        placed = placeOn(leader);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    call.join();
    if (placed == -EEXIST) placed = placeOn(leader);  // free now: proves an id can be taken here
    if (placed < 0) GTEST_SKIP() << "this system does not let a test choose a pid (errno " << -placed << ")";

    int status = 0;
    const bool survived = ::waitpid(placed, &status, WNOHANG) == 0;
    ::kill(placed, SIGKILL);
    ::waitpid(placed, &status, 0);
    EXPECT_TRUE(survived) << "a process on the reaped child's id was signalled";
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.output, "x\n");
}

TEST(Process, ChildIgnoringTermIsKilledAfterTheGrace) {
    const auto start = Clock::now();
    auto r = sh("trap '' TERM; echo started; while :; do sleep 0.1; done", 1, 1);
    EXPECT_EQ(r.output, "started\n");
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exited);
    EXPECT_LT(secondsSince(start), 6.0);
}

TEST(Process, StandardInputIsEmpty) {
    auto r = sh("cat; echo end", 5);
    EXPECT_EQ(r.output, "end\n");
}

TEST(Process, InputLargerThanTheBuffersIsFedWhileTheOutputIsRead) {
    ProcessOptions o;
    for (int i = 0; i < 200000; ++i) o.input += "line " + std::to_string(i) + "\n";
    auto r = Process::run("/bin/cat", {}, 20, o);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output, o.input);
}

TEST(Process, ChildThatStopsReadingItsInputEndsTheCallNormally) {
    ProcessOptions o;
    o.input.assign(std::size_t{4} << 20, 'x');
    auto r = Process::run("/bin/sh", {"-c", "head -c 3; exit 2"}, 20, o);
    EXPECT_EQ(r.output, "xxx");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_FALSE(r.timedOut);
}

TEST(Process, OutputIsCapped) {
    ProcessOptions o;
    o.outputCap = 1000;
    auto r = Process::run("/bin/sh", {"-c", "yes"}, 20, o);
    EXPECT_EQ(r.output.size(), 1000u);
    EXPECT_TRUE(r.timedOut);
}

TEST(Process, PipesDoNotLeakIntoAConcurrentChild) {
    // The descriptors a child inherits from this test process itself (the test runner may
    // pass some on); a concurrent spawn must not add any.
    const int baseline = std::stoi(sh("ls /proc/self/fd | wc -l", 5).output);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) sh("sleep 0.05", 5);
    });
    bool leaked = false;
    for (int i = 0; i < 30 && !leaked; ++i) {
        auto r = sh("ls /proc/self/fd | wc -l", 5);
        leaked = std::stoi(r.output) > baseline;
    }
    stop = true;
    busy.join();
    EXPECT_FALSE(leaked);
}

TEST(Process, EnvironmentOverridesReplaceInheritedValues) {
    ProcessOptions o;
    o.environment.emplace_back("PATH", "/only/this");
    auto r = Process::run("/bin/sh", {"-c", "printf %s \"$PATH\""}, 5, o);
    EXPECT_EQ(r.output, "/only/this");
}
