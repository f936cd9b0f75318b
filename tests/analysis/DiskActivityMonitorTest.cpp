/*
 * Drives the disk-writer monitor by hand through a scripted environment and checks what it
 * publishes: grouped writers with their rates, the free-space forecast, the warning, and who may
 * be stopped. A test sets processes, clock and free space on a World, calls tick() and reads the
 * results; a rate takes two ticks, because the first sighting of a process only sets its baseline.
 * The monitor's callbacks point into the World, so the World is declared first and outlives the
 * monitor. Two tests near the end read the real /proc instead, and are skipped where /proc/self/io
 * does not exist.
 */
#include "analysis/DiskActivityMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Handed to fexecve in the memfd test, so the child shell inherits this program's environment.
extern char** environ;

using namespace std::chrono_literals;
using Monitor = DiskActivityMonitor;

namespace {

constexpr uid_t kUser = 1000;
// Made-up ids, reported to the monitor as its own process and its parent shell. The test of stop()
// needs the real getpid() instead, because stop() is called without an environment.
constexpr pid_t kOwnPid = 900;
constexpr pid_t kShellPid = 899;

// The start value is the second half of a process's identity: the same pid with another start is
// another process. A uid of nullopt stands for a process whose user is not one plain id, as in the
// set-user-id case below.
Monitor::Sample proc(pid_t pid, std::uint64_t written, const std::string& path, std::uint64_t start = 1,
                     std::optional<uid_t> uid = kUser) {
    Monitor::Sample s;
    s.pid = pid;
    s.written = written;
    s.start = start;
    s.path = path;
    s.uid = uid;
    return s;
}

// A process whose executable is a memfd or a deleted file, known by its kernel name.
Monitor::Sample named(Monitor::Sample s, const std::string& kernelName) {
    // The sample is taken by value, so a test can wrap proc(...) directly and the kernel name is
    // set on a copy.
    s.kernelName = kernelName;
    return s;
}

// A scripted world: the processes, the clock and the free space are set by the test before
// each tick; notifications are recorded, never posted.
struct World {
    Monitor::Clock::time_point now = Monitor::Clock::time_point(100'000s);
    std::vector<Monitor::Sample> processes;
    // No value plays a failed reading, which the monitor must tell apart from a disk with zero
    // bytes free.
    std::optional<std::int64_t> free = 500'000'000'000;
    std::vector<std::pair<std::string, std::string>> posted;
    // Runs parallel to `posted`, holding the scripted time of each warning, so the hourly spacing
    // can be measured from the moment of posting.
    std::vector<Monitor::Clock::time_point> postedAt;
    // Counts calls of the sampler, which shows whether creating or starting a monitor samples by
    // itself.
    int samplings = 0;
    Monitor::Translate translate;
    uid_t uid = kUser;

    // The callbacks capture `this` and read the World at each call, so later changes to processes,
    // clock or free space reach the monitor. `translate` and `uid` are copied here, so a test must
    // set them before calling this.
    Monitor::Environment environment() {
        Monitor::Environment env;
        env.sample = [this] {
            ++samplings;
            return processes;
        };
        env.now = [this] { return now; };
        env.freeBytes = [this] { return free; };
        env.notify = [this](const std::string& title, const std::string& body) { 
            posted.emplace_back(title, body);
            postedAt.push_back(now);
        };
        env.translate = translate;
        env.home = "/home/u";
        env.ownPid = kOwnPid;
        env.uid = uid;
        // Processes the monitor descends from. kShellPid is in the set so that the "our shell"
        // case can expect a refusal although the uid matches.
        env.ancestors = std::unordered_set<pid_t>{kShellPid, 1};
        return env;
    }
    // Takes fractional seconds, such as the 0.2 s step of the rate test, and casts them to the
    // clock's own ticks.
    void advance(std::chrono::duration<double> d) { now += std::chrono::duration_cast<Monitor::Clock::duration>(d); }
};

// The pointer leads into the monitor's own list, so look the writer up again after each tick. It
// is null when no published group has the key, and callers that dereference it directly rely on
// the group being listed.
const WriterStat* find(const Monitor& m, const std::string& key) {
    for (const auto& w : m.writers())
        if (w.key == key) return &w;
    return nullptr;
}

// Keeps the published order, so comparing the result with a plain vector also checks the sorting.
std::vector<std::string> keys(const Monitor& m) {
    std::vector<std::string> out;
    for (const auto& w : m.writers()) out.push_back(w.key);
    return out;
}

}  // namespace

// With no delta yet, a group is listed only when its lifetime total is above 1,000,000 bytes:
// 1,000,000 exactly stays out and 1,000,001 gets in. Bytes written before the first tick count as
// lifetime, not as a rate or as writing since the watch began.
TEST(DiskActivityMonitor, FirstTickCreditsNoDeltas) {
    World world;
    world.processes = {proc(10, 5'000'000, "/usr/bin/big"), proc(11, 1'000'000, "/usr/bin/exactlyamillion"),
                       proc(12, 1'000'001, "/usr/bin/justabove"), proc(13, 0, "/usr/bin/idle")};
    Monitor monitor(world.environment());
    EXPECT_TRUE(monitor.writers().empty()) << "creation samples nothing";
    EXPECT_EQ(world.samplings, 0);

    world.advance(3s);
    monitor.tick();
    EXPECT_EQ(monitor.totalRate(), 0);
    EXPECT_EQ(keys(monitor), (std::vector<std::string>{"/usr/bin/big", "/usr/bin/justabove"}));
    for (const auto& w : monitor.writers()) {
        EXPECT_EQ(w.ratePerSec, 0) << w.key;
        EXPECT_EQ(w.sinceWatch, 0) << w.key;
    }
    EXPECT_EQ(find(monitor, "/usr/bin/big")->lifetime, 5'000'000);
}

// The interval is raised to 0.5 s before dividing, so two ticks close together, or at the same
// instant, give neither a huge rate nor a division by zero. 1000 bytes in 0.2 s count as 1000 /
// 0.5 = 2000 per second, while 2 s give 500. These groups stay far below a million bytes and are
// still listed, because they wrote while being watched.
TEST(DiskActivityMonitor, RatesDivideByAtLeastHalfASecond) {
    World world;
    world.processes = {proc(10, 1000, "/usr/bin/a"), proc(11, 1000, "/usr/bin/b")};
    Monitor monitor(world.environment());
    monitor.tick();

    struct Step {
        double seconds;
        double expectedRateOfA;
    };
    // Each step adds 1000 bytes to a and 3000 to b.
    const Step steps[] = {{0.2, 2000}, {0.0, 2000}, {0.5, 2000}, {2.0, 500}, {4.0, 250}};
    std::uint64_t written = 1000;
    for (const auto& step : steps) {
        written += 1000;
        // b follows from a's counter: at written = 1000 it stands at 1000, at 2000 it stands at
        // 4000, so it gains 3000 per step. Both together gain 4000, hence the total of four times
        // a's rate.
        world.processes = {proc(10, written, "/usr/bin/a"), proc(11, 3 * written - 2000, "/usr/bin/b")};
        world.advance(std::chrono::duration<double>(step.seconds));
        monitor.tick();
        SCOPED_TRACE(step.seconds);
        EXPECT_DOUBLE_EQ(find(monitor, "/usr/bin/a")->ratePerSec, step.expectedRateOfA);
        EXPECT_DOUBLE_EQ(monitor.totalRate(), 4 * step.expectedRateOfA);
    }
    EXPECT_EQ(find(monitor, "/usr/bin/a")->sinceWatch, 5000);
    EXPECT_EQ(find(monitor, "/usr/bin/b")->sinceWatch, 15000);
}

// A delta needs the same pid, the same start and a larger counter. The first case gives 600,000
// bytes / 3 s = 200,000 per second. A reused pid must not be credited with the new process's whole
// counter, and a falling counter must not wrap around in unsigned subtraction. The lifetime
// follows the newest counter in all three cases.
TEST(DiskActivityMonitor, OnlyACounterOfTheSameProcessThatGrewCounts) {
    struct Case {
        const char* label;
        Monitor::Sample before;
        Monitor::Sample after;
        double rate;
    };
    const Case cases[] = {
        {"grew", proc(10, 2'000'000, "/usr/bin/w", 7), proc(10, 2'600'000, "/usr/bin/w", 7), 200'000},
        {"pid reused, larger counter", proc(10, 2'000'000, "/usr/bin/w", 7), proc(10, 9'000'000, "/usr/bin/w", 8), 0},
        {"counter went backwards", proc(10, 2'000'000, "/usr/bin/w", 7), proc(10, 1'500'000, "/usr/bin/w", 7), 0},
    };
    for (const auto& c : cases) {
        World world;
        world.processes = {c.before};
        Monitor monitor(world.environment());
        monitor.tick();
        world.processes = {c.after};
        world.advance(3s);
        monitor.tick();
        ASSERT_EQ(monitor.writers().size(), 1u) << c.label;
        EXPECT_DOUBLE_EQ(monitor.writers()[0].ratePerSec, c.rate) << c.label;
        EXPECT_DOUBLE_EQ(monitor.totalRate(), c.rate) << c.label;
        EXPECT_EQ(monitor.writers()[0].lifetime, static_cast<std::int64_t>(c.after.written)) << c.label;
    }
}

TEST(DiskActivityMonitor, VanishedProcessesAreForgotten) {
    World world;
    world.processes = {proc(10, 2'000'000, "/usr/bin/w")};
    Monitor monitor(world.environment());
    monitor.tick();
    // An empty sample drops the baseline of pid 10, so the 1,000,000 bytes it gains before the
    // next sighting are not credited to any interval.
    world.processes = {};
    world.advance(3s);
    monitor.tick();
    EXPECT_TRUE(monitor.writers().empty());
    // It comes back with the same identity: still a first sighting, so no delta.
    world.processes = {proc(10, 3'000'000, "/usr/bin/w"), proc(11, 4'000'000, "/usr/bin/w")};
    world.advance(3s);
    monitor.tick();
    ASSERT_EQ(monitor.writers().size(), 1u);
    EXPECT_EQ(monitor.writers()[0].ratePerSec, 0);
    // Both processes run the same executable and share one group, so their counters add up:
    // 3,000,000 + 4,000,000.
    EXPECT_EQ(monitor.writers()[0].lifetime, 7'000'000);
    EXPECT_EQ(monitor.writers()[0].pids, (std::vector<pid_t>{10, 11}));
}

// The order of the rules matters where a path fits several. The outermost .app names the group, so
// Simulator inside Xcode counts as Xcode; the virtual machine rule wins even inside a bundle; and
// a render is keyed by the project folder above node_modules, which joins its browser and its
// ffmpeg into one row.
TEST(DiskActivityMonitor, GroupingTable) {
    struct Case {
        std::string path;
        std::string key, name, detail;
        bool killable;
    };
    const std::string vmName = "Sanal makine (Docker / Colima / VM)";
    const std::string vmDetail = "Docker container'ları ve sanal makineler buradan yazar";
    const Case cases[] = {
        {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator",
         "/Applications/Xcode.app", "Xcode", "/Applications/Xcode.app", true},
        {"/System/Applications/Mail.app/Contents/MacOS/Mail", "/System/Applications/Mail.app", "Mail",
         "/System/Applications/Mail.app", false},
        {"/usr/sbin/cfprefsd", "/usr/sbin/cfprefsd", "cfprefsd", "/usr/sbin/cfprefsd", false},
        {"/usr/libexec/tracker-miner-fs-3", "/usr/libexec/tracker-miner-fs-3", "tracker-miner-fs-3",
         "/usr/libexec/tracker-miner-fs-3", false},
        {"/usr/lib/systemd/systemd-journald", "/usr/lib/systemd/systemd-journald", "systemd-journald",
         "/usr/lib/systemd/systemd-journald", false},
        {"/opt/homebrew/bin/ffmpeg", "/opt/homebrew/bin/ffmpeg", "ffmpeg", "/opt/homebrew/bin/ffmpeg", true},
        {"/home/u/bin/tool", "/home/u/bin/tool", "tool", "~/bin/tool", true},
        {"/home/u/Apps/Editor.app/Contents/MacOS/Editor", "/home/u/Apps/Editor.app", "Editor", "~/Apps/Editor.app", true},
        // Home shortening stops at a folder boundary.
        {"/home/user2/bin/tool", "/home/user2/bin/tool", "tool", "/home/user2/bin/tool", true},
        {"/System/Library/Frameworks/Virtualization.framework/XPCServices/"
         "com.apple.Virtualization.VirtualMachine.xpc/Contents/MacOS/com.apple.Virtualization.VirtualMachine",
         "vm", vmName, vmDetail, false},
        {"/opt/Virtualization.VirtualMachine.app/Contents/MacOS/x", "vm", vmName, vmDetail, false},
        {"/home/u/video/node_modules/.remotion/chrome-headless-shell/linux64/chrome-headless-shell",
         "remotion:/home/u/video", "Remotion render", "~/video", true},
        {"/home/u/video/node_modules/.remotion/ffmpeg/ffmpeg", "remotion:/home/u/video", "Remotion render", "~/video",
         true},
    };
    for (const auto& c : cases) {
        // Only the path decides here. Limits that depend on the user or on the running session are
        // tested through a whole monitor in WhoMayBeStopped.
        const auto g = Monitor::group(c.path, "/home/u");
        EXPECT_EQ(g.key, c.key) << c.path;
        EXPECT_EQ(g.name, c.name) << c.path;
        EXPECT_EQ(g.detail, c.detail) << c.path;
        EXPECT_EQ(g.killable, c.killable) << c.path;
    }
}

// Each case is one process in a group of its own, so the group's flag shows the verdict on that
// process. As root nothing is killable, even when the uid matches. Session programs are recognised
// by executable name in any folder, and by kernel name as well, so a deleted or memfd executable
// does not hide them.
TEST(DiskActivityMonitor, WhoMayBeStopped) {
    struct Case {
        const char* label;
        Monitor::Sample member;
        uid_t ourUid;
        bool killable;
    };
    const Case cases[] = {
        {"our user's program", proc(20, 2'000'000, "/usr/bin/rsync"), kUser, true},
        {"our own process", proc(kOwnPid, 2'000'000, "/usr/bin/orbelle"), kUser, false},
        {"our shell", proc(kShellPid, 2'000'000, "/usr/bin/bash"), kUser, false},
        {"another user's process", proc(20, 2'000'000, "/usr/bin/rsync", 1, 1001), kUser, false},
        {"a set-user-id process", proc(20, 2'000'000, "/usr/bin/rsync", 1, std::nullopt), kUser, false},
        {"we run as root", proc(20, 2'000'000, "/usr/bin/rsync", 1, 0), 0, false},
        {"named Dock anywhere", proc(20, 2'000'000, "/opt/x/Dock"), kUser, false},
        {"desktop shell", proc(20, 2'000'000, "/usr/bin/gnome-shell"), kUser, false},
        {"sound server", proc(20, 2'000'000, "/usr/bin/pipewire-pulse"), kUser, false},
        {"portal", proc(20, 2'000'000, "/usr/libexec/xdg-desktop-portal-gtk"), kUser, false},
        {"compositor", proc(20, 2'000'000, "/usr/bin/kwin_wayland"), kUser, false},
        {"session member inside a bundle", proc(20, 2'000'000, "/opt/Tools.app/bin/Xwayland"), kUser, false},
        {"desktop shell replaced by an upgrade", named(proc(20, 2'000'000, "/usr/bin/gnome-shell"), "gnome-shell"), kUser,
         false},
        // The kernel name is cut to 15 bytes ("xdg-desktop-por"): the executable's name still counts.
        {"portal replaced by an upgrade",
         named(proc(20, 2'000'000, "/home/u/.local/bin/xdg-desktop-portal-gnome"), "xdg-desktop-por"), kUser, false},
        {"memfd program named like the session", named(proc(20, 2'000'000, "/memfd:x"), "Xwayland"), kUser, false},
        {"memfd program of our user", named(proc(20, 2'000'000, "/memfd:x"), "builder"), kUser, true},
    };
    for (const auto& c : cases) {
        World world;
        world.uid = c.ourUid;
        world.processes = {c.member};
        Monitor monitor(world.environment());
        monitor.tick();
        // The samples carry 2,000,000 bytes so that the group is listed after a single tick; below
        // the lifetime limit there would be no row to check.
        ASSERT_EQ(monitor.writers().size(), 1u) << c.label;
        EXPECT_EQ(monitor.writers()[0].killable, c.killable) << c.label;
    }

    // One protected member makes the whole group unstoppable.
    World world;
    // Both members fall under /opt/Tools.app, but the second belongs to uid 0. Stopping acts on
    // the group, so its flag holds only if it holds for every member.
    world.processes = {proc(20, 2'000'000, "/opt/Tools.app/bin/a"), proc(21, 2'000'000, "/opt/Tools.app/bin/b", 1, 0)};
    Monitor monitor(world.environment());
    monitor.tick();
    ASSERT_EQ(monitor.writers().size(), 1u);
    EXPECT_FALSE(monitor.writers()[0].killable);
}

// A memfd or deleted executable's path says nothing a user recognises ("exe", "memfd:x"): the
// kernel's name for the process is shown and groups it, except inside a bundle or a render.
TEST(DiskActivityMonitor, ProgramsWithoutAReadableExecutableShowTheirKernelName) {
    World world;
    world.processes = {
        named(proc(20, 2'000'000, "/memfd:runc_cloned:/proc/self/exe"), "runc:[2:INIT]"),
        named(proc(21, 3'000'000, "/memfd:other"), "runc:[2:INIT]"),
        named(proc(22, 2'000'000, "/home/u/bin/tool-1.2"), "tool"),
        named(proc(23, 2'000'000, "/opt/Editor.app/Contents/MacOS/Editor"), "Editor Helper"),
        proc(24, 2'000'000, "/home/u/bin/tool"),
    };
    Monitor monitor(world.environment());
    monitor.tick();
    // Pids 20 and 21 have different memfd paths and still merge, because the kernel name is their
    // key. Pid 22 becomes "comm:tool" while pid 24, which has no kernel name set, keeps its path
    // as key, so two rows can both be called "tool". For the Editor process the bundle rule wins
    // over its kernel name.
    EXPECT_THAT(keys(monitor), ::testing::UnorderedElementsAre("comm:runc:[2:INIT]", "comm:tool", "/opt/Editor.app",
                                                               "/home/u/bin/tool"));
    const WriterStat* runc = find(monitor, "comm:runc:[2:INIT]");
    ASSERT_NE(runc, nullptr);
    EXPECT_EQ(runc->name, "runc:[2:INIT]");
    EXPECT_EQ(runc->pids, (std::vector<pid_t>{20, 21}));
    EXPECT_EQ(find(monitor, "comm:tool")->name, "tool");
    // The path still appears as the detail, shortened at the home folder, so the user can tell
    // where the program came from.
    EXPECT_EQ(find(monitor, "comm:tool")->detail, "~/bin/tool-1.2");
    EXPECT_EQ(find(monitor, "/opt/Editor.app")->name, "Editor");
}

// The icon depends on the group key, not on the executable's path. The third path ends in .app,
// but the render rule gives it the key "remotion:/home/u/p"; "/usr/bin/app" merely ends in the
// letters, without the dot.
TEST(DiskActivityMonitor, OnlyBundleKeysGetAnIcon) {
    World world;
    world.processes = {proc(20, 2'000'000, "/opt/Tools.app/bin/a"), proc(21, 2'000'000, "/usr/bin/app"),
                       proc(22, 2'000'000, "/home/u/p/node_modules/.remotion/x.app")};
    Monitor monitor(world.environment());
    monitor.tick();
    ASSERT_EQ(monitor.writers().size(), 3u);
    EXPECT_EQ(find(monitor, "/opt/Tools.app")->icon, std::filesystem::path("/opt/Tools.app"));
    EXPECT_FALSE(find(monitor, "/usr/bin/app")->icon.has_value());
    EXPECT_FALSE(find(monitor, "remotion:/home/u/p")->icon.has_value()) << "the key does not end in .app";
}

TEST(DiskActivityMonitor, SortsByRateThenSinceWatchThenLifetime) {
    // Every group writes; a, b and c at the same rate in the last interval, d and e not at all.
    // Earlier writing sets "since watching" (b above a and c); a late-joining member (no delta
    // yet) adds lifetime only (c above a, e above d).
    const auto world3 = [](std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
        return std::vector<Monitor::Sample>{proc(1, a, "/x/a"), proc(2, b, "/x/b"), proc(3, c, "/x/c"),
                                            proc(4, d, "/x/d"), proc(5, d, "/x/e")};
    };
    World world;
    world.processes = world3(2'000'000, 2'000'000, 2'000'000, 2'000'000);
    Monitor monitor(world.environment());
    monitor.tick();
    world.processes = world3(2'000'300, 2'000'600, 2'000'300, 2'000'000);
    world.advance(3s);
    monitor.tick();
    world.processes = world3(2'000'600, 2'000'900, 2'000'600, 2'000'000);
    world.processes.push_back(proc(6, 5'000'000, "/x/c"));
    world.processes.push_back(proc(7, 5'000'000, "/x/e"));
    world.advance(3s);
    monitor.tick();
    // In the last interval a, b and c gained 300 bytes each, 100 per second. Since the watch began
    // b has 900 and a and c have 600, so b leads. Pid 6 lifts c's lifetime to 7,000,600 against
    // 2,000,600 for a, and pid 7 puts e above d in the same way.
    EXPECT_EQ(keys(monitor), (std::vector<std::string>{"/x/b", "/x/c", "/x/a", "/x/e", "/x/d"}));
    EXPECT_EQ(find(monitor, "/x/a")->ratePerSec, find(monitor, "/x/b")->ratePerSec);
    EXPECT_EQ(find(monitor, "/x/a")->sinceWatch, find(monitor, "/x/c")->sinceWatch);
}

// After one tick rates and watched totals are zero, so the lifetime alone orders the groups. p0
// has the smallest, 2,000,000, which is above the listing limit, so it is missing because of the
// cap of 40 and for no other reason.
TEST(DiskActivityMonitor, PublishesTheBusiestFortyGroups) {
    World world;
    for (pid_t i = 0; i < 41; ++i) world.processes.push_back(proc(100 + i, 2'000'000 + static_cast<std::uint64_t>(i), "/x/p" + std::to_string(i)));
    Monitor monitor(world.environment());
    monitor.tick();
    ASSERT_EQ(monitor.writers().size(), 40u);
    EXPECT_EQ(monitor.writers().front().key, "/x/p40");
    EXPECT_EQ(monitor.writers().back().key, "/x/p1");
    EXPECT_EQ(find(monitor, "/x/p0"), nullptr);
}

// ---- Free-space trend and the fast-filling warning ----

namespace {

// Ticks `count` times, `step` apart, free space falling linearly from `from` to `to`.
void tickLinear(World& world, Monitor& monitor, std::int64_t from, std::int64_t to, int count,
                std::chrono::duration<double> step) {
    // The clock moves between ticks, not before the first, so a run covers (count - 1) × step: 31
    // ticks 20 s apart span 600 s.
    for (int i = 0; i < count; ++i) {
        if (i > 0) world.advance(step);
        // Multiplying before dividing makes the last reading land on `to` exactly, which the
        // boundary cases depend on. `count` must be at least 2, or the divisor is zero.
        world.free = from + (to - from) * i / (count - 1);
        monitor.tick();
    }
}

}  // namespace

TEST(DiskActivityMonitor, TrendNeedsTwentySamplesAndFiveMinutes) {
    {
        World world;
        Monitor monitor(world.environment());
        // 18 readings span 340 s; the single tick after the 60 s pause makes 19 over 400 s. The
        // age is sufficient, so only the number of readings holds the forecast back, and the rate
        // stays 0 until there is a trend.
        tickLinear(world, monitor, 100'000'000'000, 90'000'000'000, 18, 20s);
        world.advance(60s);  // the oldest is now 400 s old, with 19 samples
        monitor.tick();
        EXPECT_FALSE(monitor.hoursUntilFull().has_value()) << "19 samples over 400 s";
        EXPECT_EQ(monitor.fillRatePerHour(), 0);
    }
    // 20 samples: 19 of them 15 s apart from a falling 10 GB, the last one at `lastAt`.
    const auto forecastWithLastAt = [](std::chrono::seconds lastAt) {
        World world;
        Monitor monitor(world.environment());
        tickLinear(world, monitor, 10'000'000'000, 9'000'000'000, 19, 15s);
        // The first 19 readings end at 18 × 15 = 270 s, so this puts the last one at `lastAt`. At
        // 300 s, 2 GB are gone, which is 24 GB per hour, and the 8 GB left last 8 / 24 of an hour.
        // At 299 s the drop is the same, so the age alone decides.
        world.advance(lastAt - 270s);
        world.free = 8'000'000'000;
        monitor.tick();
        return std::make_pair(monitor.hoursUntilFull(), monitor.fillRatePerHour());
    };
    const auto [hours, rate] = forecastWithLastAt(300s);
    ASSERT_TRUE(hours.has_value()) << "20 samples, the oldest exactly 300 s old";
    EXPECT_NEAR(rate, 24e9, 1);
    EXPECT_NEAR(*hours, 8.0 / 24, 1e-9);
    EXPECT_FALSE(forecastWithLastAt(299s).first.has_value()) << "oldest 299 s old";
}

// The rate compares the oldest reading in the window with the newest: 100 GB / 900 s × 3600 = 400
// GB per hour. A reading exactly 900 s old still counts, and one millisecond later it is dropped.
// 22 readings over 800 s remain then, so the final zero is a measured flat trend and not a lack of
// samples.
TEST(DiskActivityMonitor, TrendWindowKeepsNineHundredSeconds) {
    World world;
    Monitor monitor(world.environment());
    world.free = 200'000'000'000;
    monitor.tick();  // t = 0: the sample that ages out
    world.advance(100s);
    tickLinear(world, monitor, 100'000'000'000, 100'000'000'000, 20, 40s);  // t = 100 .. 860
    world.advance(40s);                                                       // t = 900
    monitor.tick();
    // The t = 0 reading is exactly 900 s old and still the oldest: 100 GB dropped in 900 s.
    EXPECT_NEAR(monitor.fillRatePerHour(), 400e9, 1);
    world.advance(std::chrono::milliseconds(1));
    monitor.tick();
    // Now it is gone; the oldest is the t = 100 reading with the same free space.
    EXPECT_NEAR(monitor.fillRatePerHour(), 0, 1e-9);
}

// A forecast needs a drop above 1 GB and less than 48 hours left, both limits exclusive. 31 ticks
// 30 s apart span 900 s, a quarter of an hour, so the hourly rate is four times the drop.
TEST(DiskActivityMonitor, FillingNeedsMoreThanAGigabyteAndAFallingMean) {
    struct Case {
        const char* label;
        std::int64_t from, to;
        bool forecast;
    };
    const Case cases[] = {
        {"a drop of exactly 1 GB", 11'000'000'000, 10'000'000'000, false},
        {"a drop just over 1 GB", 11'000'000'001, 10'000'000'000, true},
        {"space grew", 10'000'000'000, 12'000'000'000, false},
        // 48 h exactly: 345.6 GB free at 7.2 GB per hour (1.8 GB dropped in 900 s).
        {"exactly 48 hours left", 347'400'000'000, 345'600'000'000, false},
        {"just under 48 hours", 347'400'000'000, 345'599'000'000, true},
    };
    for (const auto& c : cases) {
        World world;
        Monitor monitor(world.environment());
        tickLinear(world, monitor, c.from, c.to, 31, 30s);
        EXPECT_EQ(monitor.hoursUntilFull().has_value(), c.forecast) << c.label;
        // The rate is reported even without a forecast, and it is negative when space grew: from
        // 10 to 12 GB gives -8 GB per hour. Code that shows it must not take a nonzero rate for a
        // filling disk.
        EXPECT_NEAR(monitor.fillRatePerHour(), static_cast<double>(c.from - c.to) * 4, 1e-3) << c.label;
    }
}

// A reading that fails between good ones must not look like an empty disk: no forecast, no
// warning, and the window goes on from the good readings.
TEST(DiskActivityMonitor, FailedFreeSpaceReadingIsSkipped) {
    World world;
    Monitor monitor(world.environment());
    // 20 readings over 380 s already satisfy both minimums. If the failed reading counted as zero
    // bytes, it would look like a 12 GB drop and produce a forecast at once.
    tickLinear(world, monitor, 12'000'000'000, 12'000'000'000, 20, 20s);
    world.advance(20s);
    world.free = std::nullopt;
    monitor.tick();
    EXPECT_FALSE(monitor.hoursUntilFull().has_value());
    for (int i = 0; i < 5; ++i) {
        world.advance(20s);
        world.free = 12'000'000'000;
        monitor.tick();
        EXPECT_FALSE(monitor.hoursUntilFull().has_value());
    }
    EXPECT_EQ(monitor.fillRatePerHour(), 0);
    EXPECT_TRUE(world.posted.empty());
}

// Both limits must be undercut: less than 2 hours and less than 15 GB. The first pair has about
// 14.4 GB free, so the hours decide: 14.4 / 7.2 = 2 exactly. The second pair loses 9 GB per hour
// and has about 1.67 hours left, so the free space decides.
TEST(DiskActivityMonitor, WarningThresholds) {
    // 31 readings over 600 s; rate = drop × 6 per hour, hours = final free ÷ rate.
    struct Case {
        const char* label;
        std::int64_t drop, free;
        bool posted;
    };
    const Case cases[] = {
        {"exactly 2 hours left", 1'200'000'000, 14'400'000'000, false},
        {"just under 2 hours", 1'200'000'000, 14'399'000'000, true},
        {"exactly 15 GB free", 1'500'000'000, 15'000'000'000, false},
        {"just under 15 GB free", 1'500'000'000, 14'999'999'999, true},
    };
    for (const auto& c : cases) {
        World world;
        Monitor monitor(world.environment());
        tickLinear(world, monitor, c.free + c.drop, c.free, 31, 20s);
        // A forecast exists in all four cases, so a missing warning comes from the warning's own
        // limits and not from a missing trend.
        ASSERT_TRUE(monitor.hoursUntilFull().has_value()) << c.label;
        EXPECT_EQ(world.posted.size(), c.posted ? 1u : 0u) << c.label;
    }
}

TEST(DiskActivityMonitor, WarningTextAndHourlySpacing) {
    World world;
    world.processes = {proc(10, 5'000'000, "/home/u/Apps/Recorder.app/Contents/MacOS/Recorder")};
    Monitor monitor(world.environment());
    // 1.2 GB per 600 s = 7.2 GB per hour; 7.2 GB free: one hour left.
    tickLinear(world, monitor, 8'400'000'000, 7'200'000'000, 31, 20s);
    ASSERT_EQ(world.posted.size(), 1u);
    EXPECT_EQ(world.posted[0].first, "Disk hızla doluyor");
    // The first forecast comes with the 20th reading, 380 s in, with 7.64 GB free: 7.64 / 7.2 is
    // about 1.06 hours, which rounds to one. The writer is named by its bundle, not by its path.
    EXPECT_EQ(world.posted[0].second, "Bu hızla yaklaşık 1 saat içinde dolacak. En çok yazan: Recorder.");

    // Still filling: nothing more until more than an hour has passed since the warning.
    world.processes.clear();
    std::int64_t free = 7'200'000'000;
    // The warning and these ticks lie on the same 20 s grid, so the loop stops exactly 3600 s
    // after the warning. The check for a forecast on each pass shows that the spacing, not a lost
    // trend, keeps the monitor quiet.
    while (world.now < world.postedAt[0] + 3600s) {
        world.advance(20s);
        free -= 30'000'000;
        world.free = free;
        monitor.tick();
        ASSERT_TRUE(monitor.hoursUntilFull().has_value());
    }
    EXPECT_EQ(world.posted.size(), 1u) << "exactly 3600 s after the last warning";
    world.advance(std::chrono::milliseconds(1));
    monitor.tick();
    ASSERT_EQ(world.posted.size(), 2u);
    // About 2.13 GB are left, shrinking by 5.4 GB per hour, so less than an hour remains and the
    // text changes to minutes. The number is left open here because it depends on the readings in
    // the window.
    EXPECT_THAT(world.posted[1].second, testing::StartsWith("Bu hızla yaklaşık "));
    EXPECT_THAT(world.posted[1].second, testing::EndsWith(" dakika içinde dolacak.")) << "no writers: ends there";
}

TEST(DiskActivityMonitor, WarningGoesThroughTheLanguageLookup) {
    World world;
    // The lookup gets the Turkish text with its placeholders still in it, and the values are
    // filled in afterwards. Looking up a finished sentence would find no entry. The sentence
    // without a writer has a key of its own.
    world.translate = [](const std::string& s) -> std::string {
        if (s == "Disk hızla doluyor") return "Disk filling fast";
        if (s == "Bu hızla yaklaşık %@ içinde dolacak.") return "At this rate it is full in about %@.";
        if (s == "%lld saat") return "%lld h";
        return s;
    };
    Monitor monitor(world.environment());
    tickLinear(world, monitor, 8'400'000'000, 7'200'000'000, 31, 20s);
    ASSERT_EQ(world.posted.size(), 1u);
    EXPECT_EQ(world.posted[0].first, "Disk filling fast");
    EXPECT_EQ(world.posted[0].second, "At this rate it is full in about 1 h.");
}

// The unit is chosen before rounding, so 47.6 gives "48 saat" while 48 gives "2 gün". Below one
// hour the minutes are cut off, with a minimum of one: 0.999 h is 59.94 minutes and shows 59.
// Hours and days round to the nearest, halves upwards: 60 h is 2.5 days and shows 3.
TEST(DiskActivityMonitor, HoursTextTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {0, "1 dakika"},     {0.5, "30 dakika"}, {0.999, "59 dakika"}, {-3, "1 dakika"},   {-inf, "1 dakika"},
        {1, "1 saat"},       {1.5, "2 saat"},    {2.5, "3 saat"},      {47.6, "48 saat"},  {47.4, "47 saat"},
        {48, "2 gün"},       {60, "3 gün"},      {59.9, "2 gün"},
    };
    for (const auto& [hours, text] : cases) EXPECT_EQ(Monitor::hoursText(hours), text) << hours;
    // Not a number or unbounded: a finite, well-formed count of days.
    EXPECT_EQ(Monitor::hoursText(inf), "9223372036854775807 gün");
    EXPECT_EQ(Monitor::hoursText(std::nan("")), "9223372036854775807 gün");
    EXPECT_EQ(Monitor::hoursText(1e300), "9223372036854775807 gün");
}

TEST(DiskActivityMonitor, StartTicksOnceAndOnlyOnce) {
    int argc = 1;
    char name[] = "analysis_tests";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so both are declared before it and must
    // outlive it.
    QCoreApplication app(argc, argv);
    World world;
    Monitor monitor(world.environment());
    int changes = 0;
    QObject::connect(&monitor, &Monitor::changed, [&] { ++changes; });
    monitor.start();
    monitor.start();
    // The event loop does not run in this test, so the one sampling happens inside start() itself,
    // and the second call adds neither a sampling nor a signal.
    EXPECT_EQ(world.samplings, 1);
    EXPECT_EQ(changes, 1);
}

TEST(DiskActivityMonitor, StopSignalsKillableMembersButNeverUs) {
    std::vector<std::pair<pid_t, std::uint64_t>> signalled;
    const Monitor::Terminate record = [&](pid_t pid, std::uint64_t start) {
        signalled.emplace_back(pid, start);
        return true;
    };
    // `pids` and `starts` belong together by index. Skipping our own pid in the middle must not
    // shift the pairs: 31 goes with 9, not with 8. The start goes along with the pid because a pid
    // alone may since have passed to another process.
    WriterStat group{.key = "/x/a", .pids = {30, ::getpid(), 31}, .starts = {7, 8, 9}, .killable = true};
    EXPECT_EQ(Monitor::stop(group, record), 2u);
    EXPECT_EQ(signalled, (std::vector<std::pair<pid_t, std::uint64_t>>{{30, 7}, {31, 9}}));

    signalled.clear();
    // The refusal sits in stop() too, so a caller that forgets to look at the flag signals nothing
    // and gets 0 back.
    group.killable = false;
    EXPECT_EQ(Monitor::stop(group, record), 0u);
    EXPECT_TRUE(signalled.empty());
}

TEST(DiskActivityMonitor, SamplesTheRealProcessTable) {
    if (!std::filesystem::exists("/proc/self/io")) GTEST_SKIP() << "no I/O accounting here";
    const auto samples = Monitor::sample();
    const auto self = std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.pid == ::getpid(); });
    ASSERT_NE(self, samples.end());
    // The raw link is passed through the same ProcFs helper, so both sides are compared in the
    // same form.
    EXPECT_EQ(self->path, ProcFs::executablePath(std::filesystem::read_symlink("/proc/self/exe").string()));
    for (const auto& s : samples) EXPECT_GT(s.pid, 0);
}

// A real writer started from a memfd: its exe link reads "/memfd:sh (deleted)", and the name
// it gave itself is what the monitor shows.
TEST(DiskActivityMonitor, WriterRunningFromAMemfdShowsItsKernelName) {
    if (!std::filesystem::exists("/proc/self/io")) GTEST_SKIP() << "no I/O accounting here";
    const int shell = ::open("/bin/sh", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(shell, 0);
    const int memfd = ::memfd_create("sh", MFD_CLOEXEC);
    ASSERT_GE(memfd, 0);
    char buffer[65536];
    // Copies the shell into the memfd. A short write would leave a broken executable, so each one
    // must take the whole block.
    for (ssize_t n; (n = ::read(shell, buffer, sizeof buffer)) > 0;) ASSERT_EQ(::write(memfd, buffer, static_cast<size_t>(n)), n);
    ::close(shell);
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    // The order of the commands is the handshake: the shell renames itself, then reports on
    // descriptor 3, then waits on its input. By the time the parent reads "ok" the new name is in
    // place, and the process stays alive to be inspected. The name has 12 bytes, within the
    // kernel's 15.
    const char* argv[] = {"sh", "-c", "printf memfd-writer > /proc/$$/comm; echo ok >&3; read x", nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(hold[0], 0);
        ::dup2(ready[1], 3);
        ::fexecve(memfd, const_cast<char* const*>(argv), environ);
        ::_exit(127);
    }
    ::close(memfd);
    ::close(ready[1]);
    ::close(hold[0]);
    char ok[3] = {};
    // Waits for the child's report. If the shell cannot start, the child exits, and since the
    // parent has closed its own write end the read returns 0 instead of blocking.
    const bool started = ::read(ready[0], ok, sizeof ok) > 0;
    // Must come before hold[1] is closed: after that the shell's read ends, the process exits and
    // its /proc entry goes away.
    const auto info = ProcFs::read(pid);
    ::close(hold[1]);  // ends the child's read
    ::close(ready[0]);
    ::waitpid(pid, nullptr, 0);

    // Checked only after the child has been released and reaped, because a failing ASSERT returns
    // at once and would leave the child waiting.
    ASSERT_TRUE(started);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->path.starts_with("/memfd:sh")) << info->path;
    EXPECT_EQ(info->kernelName, "memfd-writer");
    EXPECT_EQ(Monitor::group(info->path, "/home/u", {}, info->kernelName).name, "memfd-writer");
}

// Over days, thousands of short-lived programs passed by and each kept its total forever.
TEST(DiskActivityMonitor, TotalsOfStoppedProgramsAreKeptOnlyForTheMostRecent) {
    World world;
    Monitor monitor(world.environment());
    // Replaces the whole process list, so whatever ran at the previous tick has stopped by this
    // one. The clock moves 3 s each time.
    const auto tickWith = [&](std::vector<Monitor::Sample> processes) {
        world.processes = std::move(processes);
        world.advance(3s);
        monitor.tick();
    };
    tickWith({proc(10, 0, "/x/early")});
    tickWith({proc(10, 5000, "/x/early")});
    // More programs stop after it than the monitor keeps totals for; the last of them stopped
    // most recently.
    const int passing = static_cast<int>(Monitor::maxStoppedTotals) + 50;
    for (int i = 0; i < passing; ++i) tickWith({proc(100 + i, 0, "/x/p" + std::to_string(i))});
    tickWith({proc(99, 0, "/x/late")});
    tickWith({proc(99, 3000, "/x/late")});
    // Both come back, fresh processes: the oldest total is gone, the recent one is kept.
    tickWith({proc(20, 2'000'000, "/x/early"), proc(21, 2'000'000, "/x/late")});
    ASSERT_NE(find(monitor, "/x/early"), nullptr);
    ASSERT_NE(find(monitor, "/x/late"), nullptr);
    EXPECT_EQ(find(monitor, "/x/early")->sinceWatch, 0);
    EXPECT_EQ(find(monitor, "/x/late")->sinceWatch, 3000);
}
