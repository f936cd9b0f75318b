// A process the test starts and ends itself, for the rules that ask what runs or what is in
// use: a program (a copy of sleep under a chosen name, say) with chosen arguments and
// environment, a file held open on descriptor 3 and a chosen working folder; or a fork that
// only renames itself. It leads a process group of its own, and the whole group is killed and
// the child reaped on destruction; never a user's process.
//
// posix_spawn returns before the new program is fully in place: the parent resumes once the
// child has let go of the old memory, and the kernel lays out the new program's arguments and
// environment after that. So the constructor returns only once /proc/<pid>/exe is the program,
// cmdline and environ read exactly what was passed, and the held file and working folder are
// the ones asked for; a child that is not so within the deadline (a loaded machine gets a
// long one) or that dies throws, which fails the test with what was missing. Used from the
// test body's thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// What a ChildProcess is started with.
struct ChildProcessOptions {
    // The arguments after the program's own path (argv[0]).
    std::vector<std::string> arguments = {"600"};
    // The whole environment, "NAME=value" each (nothing is inherited).
    std::vector<std::string> environment;
    // A file held open on descriptor 3: for reading, or for appending with `writing`.
    std::optional<std::filesystem::path> holdOpen;
    bool writing = false;
    // The folder the program works in.
    std::optional<std::filesystem::path> workIn;
};

class ChildProcess {
public:
    using Options = ChildProcessOptions;

    // Long enough for a machine whose every core is busy; a ready child takes milliseconds.
    static constexpr std::chrono::seconds kDeadline{60};

    // Runs `exe 600` (a copy of sleep, say), or `exe` with other arguments, as `options` say.
    explicit ChildProcess(const std::filesystem::path& exe, const Options& options = {}) {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (options.holdOpen) {
            const int flags = options.writing ? O_WRONLY | O_APPEND : O_RDONLY;
            posix_spawn_file_actions_addopen(&actions, 3, options.holdOpen->c_str(), flags, 0);
        }
        if (options.workIn) posix_spawn_file_actions_addchdir_np(&actions, options.workIn->c_str());
        std::vector<std::string> args = {exe.string()};
        args.insert(args.end(), options.arguments.begin(), options.arguments.end());
        std::vector<std::string> env = options.environment;
        const int failed =
            posix_spawn(&pid_, exe.c_str(), &actions, &attributes, pointers(args).data(), pointers(env).data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + exe.string() + ": " + std::strerror(failed));
        }
        waitUntilReady(exe.string(), [&]() -> std::string {
            if (!sameFile(proc("exe"), exe)) return "exe is not " + exe.string();
            if (read(proc("cmdline")) != joined(args)) return "cmdline does not read the arguments yet";
            if (read(proc("environ")) != joined(env)) return "environ does not read the environment yet";
            if (options.holdOpen && !sameFile(proc("fd/3"), *options.holdOpen))
                return "descriptor 3 is not " + options.holdOpen->string();
            if (options.workIn && !sameFile(proc("cwd"), *options.workIn)) return "cwd is not " + options.workIn->string();
            return {};
        });
    }

    // A fork of the test that sets its kernel name (comm) to `name` and waits.
    static ChildProcess named(const std::string& name) {
        ChildProcess child;
        child.pid_ = ::fork();
        if (child.pid_ < 0) throw std::runtime_error("cannot fork");
        ::setpgid(child.pid_, child.pid_);  // in place before either side goes on
        if (child.pid_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            while (true) ::pause();
        }
        const std::string comm = name.substr(0, 15) + "\n";  // the kernel keeps 15 characters
        child.waitUntilReady("a fork named " + name, [&]() -> std::string {
            return read(child.proc("comm")) == comm ? "" : "comm is not " + name;
        });
        return child;
    }

    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() { end(); }

    pid_t pid() const { return pid_; }

private:
    ChildProcess() = default;

    void end() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Polls `missing` (what is not in place yet, "" when all is) until it is empty; ends the
    // child and throws when it died or the deadline passed.
    template <class Missing>
    void waitUntilReady(const std::string& what, Missing missing) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (true) {
            const std::string lacking = missing();
            if (lacking.empty()) return;
            int status = 0;
            const bool died = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (died || std::chrono::steady_clock::now() > deadline) {
                const std::string pid = std::to_string(pid_);
                if (died) pid_ = -1;
                end();
                throw std::runtime_error("child process " + pid + " (" + what + ") " +
                                         (died ? "ended before it was ready: " : "not ready within " +
                                                     std::to_string(kDeadline.count()) + " s: ") +
                                         lacking);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string proc(const char* entry) const { return "/proc/" + std::to_string(pid_) + "/" + entry; }

    static std::vector<char*> pointers(std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (auto& s : strings) out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }
    static std::string joined(const std::vector<std::string>& strings) {
        std::string out;
        for (const auto& s : strings) out += s + '\0';
        return out;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Compared by device and inode, so a link, a bind mount's view or /bin for /usr/bin match.
    static bool sameFile(const std::string& procLink, const std::filesystem::path& expected) {
        struct stat a{}, b{};
        return ::stat(procLink.c_str(), &a) == 0 && ::stat(expected.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    }

    pid_t pid_ = -1;
};
