/*
 * Covers reading process details from /proc and ending a process by signal. The parsers are first
 * fed single texts, then a fake proc folder, then the running test itself. The signal tests join
 * the two parts: a process is identified first, and its start time is handed back with the pid, so
 * a pid that now belongs to another process is refused. Since root and ordinary users get
 * different answers, the ordinary rules also run in a child that has given up root.
 */
#include "platform/ProcFs.h"
#include "platform/ProcessSignal.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace fs = std::filesystem;

namespace {

// A stat line as the kernel writes it; `comm` goes between the parentheses unchanged.
std::string statLine(const std::string& comm, int parent, unsigned long long start) {
    // The start time is the 22nd field of the whole line, or the 20th when counting from the state
    // letter after the closing parenthesis.
    return "4242 (" + comm + ") S " + std::to_string(parent) +
           " 4242 4242 0 -1 4194560 1370 0 0 0 3 1 0 0 20 0 1 0 " + std::to_string(start) +
           " 8458240 868 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

const char* kIo = "rchar: 6976\nwchar: 120\nsyscr: 10\nsyscw: 2\nread_bytes: 4096\nwrite_bytes: 81920\n"
                  "cancelled_write_bytes: 0\n";

}  // namespace

TEST(ProcFs, StatFieldsAreCountedAfterTheLastParenthesis) {
    // A process chooses its own name, so it may hold parentheses and spaces. For "x) S 1 2 3 4 5",
    // counting from the first closing parenthesis would give parent 1 instead of 77.
    const std::string names[] = {"bash", "my app", "a) (b c", "(sd-pam)", "x) S 1 2 3 4 5", ")"};
    for (const auto& name : names) {
        const std::string line = statLine(name, 77, 123456789);
        EXPECT_EQ(ProcFs::startTime(line), 123456789u) << name;
        EXPECT_EQ(ProcFs::parentPid(line), 77) << name;
        EXPECT_EQ(ProcFs::state(line), 'S') << name;
    }
    // The state and the parent are there, but the line ends before the start time, so there is no
    // value rather than a wrong one.
    EXPECT_EQ(ProcFs::startTime("4242 (cut short) S 1 2 3"), std::nullopt);
    EXPECT_EQ(ProcFs::startTime("no parenthesis at all"), std::nullopt);
}

TEST(ProcFs, SingleFileParsers) {
    EXPECT_EQ(ProcFs::writeBytes(kIo), 81920u);
    // "cancelled_write_bytes" ends in the wanted key; a plain substring search would return 4
    // here.
    EXPECT_EQ(ProcFs::writeBytes("rchar: 1\nwchar: 2\nread_bytes: 3\ncancelled_write_bytes: 4\n"), std::nullopt);
    EXPECT_EQ(ProcFs::writeBytes("write_bytes: lots\n"), std::nullopt);

    // The four numbers are the real, effective, saved and file system user ids.
    EXPECT_EQ(ProcFs::owner("Name:\tx\nUid:\t1000\t1000\t1000\t1000\nGid:\t5\t5\t5\t5\n"), 1000u);
    // A set-user-id program: real and effective ids differ, so it is nobody's own process.
    EXPECT_EQ(ProcFs::owner("Uid:\t1000\t0\t0\t0\n"), std::nullopt);
    EXPECT_EQ(ProcFs::owner("Name:\tx\n"), std::nullopt);

    EXPECT_EQ(ProcFs::executablePath("/usr/lib/firefox/firefox (deleted)"), "/usr/lib/firefox/firefox");
    // The kernel appends the deleted mark at the very end, so the same text inside a folder name
    // must stay.
    EXPECT_EQ(ProcFs::executablePath("/opt/x (deleted)/bin/y"), "/opt/x (deleted)/bin/y");
    EXPECT_EQ(ProcFs::executablePath("/usr/bin/vim"), "/usr/bin/vim");
}

TEST(ProcFs, ReadsAFakeProcFolder) {
    testfs::TempDir proc("proc");
    // A null `io` or `exe` leaves that entry out, which imitates a process whose file cannot be
    // read. Parent 1, start 5550 and user 1000 are the same for each process.
    const auto makeProcess = [&](const std::string& pid, const std::string& comm, const char* io, const char* exe) {
        testfs::writeText(proc / pid / "stat", statLine(comm, 1, 5550));
        testfs::writeText(proc / pid / "comm", comm + "\n");
        testfs::writeText(proc / pid / "status", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n");
        if (io != nullptr) testfs::writeText(proc / pid / "io", io);
        if (exe != nullptr) fs::create_symlink(exe, proc / pid / "exe");
    };
    makeProcess("123", "my (odd) app", kIo, "/home/u/bin/my app (deleted)");
    makeProcess("124", "noio", "rchar: 1\nwchar: 2\n", "/usr/bin/noio");
    makeProcess("125", "kthread", kIo, nullptr);
    makeProcess("127", "runc:[2:INIT]", kIo, "/memfd:runc_cloned:/proc/self/exe (deleted)");
    makeProcess("128", "vim", kIo, "/usr/bin/vim");
    testfs::makeDir(proc / "sys");
    // Neither "sys" nor the "self" link has a numeric name, so the listing must leave both out.
    fs::create_symlink("123", proc / "self");

    auto pids = ProcFs::listPids(proc.path());
    // Folder entries come in no fixed order, so they are sorted before the comparison.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<pid_t>{123, 124, 125, 127, 128}));

    const auto info = ProcFs::read(123, proc.path());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->pid, 123);
    EXPECT_EQ(info->written, 81920u);
    EXPECT_EQ(info->start, 5550u);
    EXPECT_EQ(info->parent, 1);
    EXPECT_EQ(info->uid, 1000u);
    EXPECT_EQ(info->path, "/home/u/bin/my app");
    EXPECT_EQ(info->kernelName, "my (odd) app");  // deleted since it started

    // A memfd executable has no readable path: the kernel's name stands in for it. A live
    // executable's own name is enough and comm is not read.
    const auto memfd = ProcFs::read(127, proc.path());
    ASSERT_TRUE(memfd.has_value());
    // The path loses its deleted mark like any other, even though it names no file on the disk.
    EXPECT_EQ(memfd->path, "/memfd:runc_cloned:/proc/self/exe");
    EXPECT_EQ(memfd->kernelName, "runc:[2:INIT]");
    const auto plain = ProcFs::read(128, proc.path());
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->kernelName, "");

    EXPECT_FALSE(ProcFs::read(124, proc.path()).has_value()) << "no write_bytes line";
    EXPECT_FALSE(ProcFs::read(125, proc.path()).has_value()) << "no executable";
    EXPECT_FALSE(ProcFs::read(126, proc.path()).has_value()) << "no such process";
}

TEST(ProcFs, ReadsOurOwnProcess) {
    // A kernel built without I/O accounting has no such file, and a read without the written bytes
    // gives no result.
    if (!fs::exists("/proc/self/io")) GTEST_SKIP() << "no I/O accounting here";
    const auto info = ProcFs::read(::getpid());
    ASSERT_TRUE(info.has_value());
    // The link goes through the same clean-up as the result, so the two agree even if the test
    // binary was replaced while running.
    EXPECT_EQ(info->path, ProcFs::executablePath(fs::read_symlink("/proc/self/exe").string()));
    EXPECT_EQ(info->parent, ::getppid());
    EXPECT_EQ(info->uid, ::getuid());
}

namespace {

// Starts a harmless child to signal. It ends by itself after 60 seconds if a failed step leaves it
// behind, and exits with 127 if sleep cannot be started.
pid_t spawnSleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// With WNOHANG, waitpid returns 0 only while our child has not ended. If it has ended, this call
// reaps it, so a later wait for the same pid fails.
bool stillRunning(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

// The whole rule seen from an ordinary user: a stale start time and another user's process
// are refused, the right process is ended by SIGTERM. Returns the number of the failed step.
int exerciseAsOrdinaryUser() {
    const pid_t child = spawnSleeper();
    if (child < 0) return 1;
    // May run before the child has reached its exec; that does no harm, because exec keeps both
    // the pid and the start time.
    const auto who = ProcFs::identify(child);
    if (!who) return 2;
    // One tick off imitates a pid that was reused: the number is right, but the process is not the
    // one that was seen.
    if (ProcessSignal::terminate(child, who->start + 1)) return 3;
    if (!stillRunning(child)) return 4;
    const auto parent = ProcFs::identify(::getppid());
    // Applies only when the parent has another user. That is so in the child that gave up root,
    // whose parent is the root test process; under an ordinary login the step is usually passed
    // over.
    if (parent && parent->uid != ::getuid() && ProcessSignal::terminate(::getppid(), parent->start)) return 5;
    if (!ProcessSignal::terminate(child, who->start)) return 6;
    int status = 0;
    // Blocks until the child ends. The status then proves that SIGTERM ended it, not its own exit
    // after the 60 seconds.
    if (::waitpid(child, &status, 0) != child) return 7;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) return 8;
    return 0;
}

}  // namespace

TEST(ProcessSignal, RefusesPidOneAndOurselves) {
    const auto self = ProcFs::identify(::getpid());
    ASSERT_TRUE(self.has_value());
    // The start time is correct, so the refusal can only come from the pid being our own.
    EXPECT_FALSE(ProcessSignal::terminate(::getpid(), self->start));
    EXPECT_FALSE(ProcessSignal::terminate(1, 0));
    // To kill(), pid 0 means the caller's whole process group and -1 every process it may signal,
    // so neither may get through.
    EXPECT_FALSE(ProcessSignal::terminate(0, 0));
    EXPECT_FALSE(ProcessSignal::terminate(-1, 0));
}

TEST(ProcessSignal, SignalsOnlyTheProcessThatWasSeen) {
    if (!testfs::runningAsRoot()) {
        EXPECT_EQ(exerciseAsOrdinaryUser(), 0);
        return;
    }
    // As root nothing may be signalled at all.
    const pid_t child = spawnSleeper();
    ASSERT_GT(child, 0);
    const auto who = ProcFs::identify(child);
    ASSERT_TRUE(who.has_value());
    // The identity is right and the child is our own, so being root is the only reason left to
    // refuse.
    EXPECT_FALSE(ProcessSignal::terminate(child, who->start));
    EXPECT_TRUE(stillRunning(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // The ordinary-user rules, checked in a child that gives up root.
    const pid_t tester = ::fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        // The group goes first: once the user id is dropped, the process no longer has the right
        // to change its group. 77 lies outside the step numbers 0 to 8, so the parent can tell a
        // skipped run from a failed step.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        ::_exit(exerciseAsOrdinaryUser());
    }
    // The child's checks reach this process only through its exit code, so a death by signal is
    // ruled out before the code is read.
    int status = 0;
    ASSERT_EQ(::waitpid(tester, &status, 0), tester);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed step";
}
