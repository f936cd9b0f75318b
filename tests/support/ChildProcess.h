// A process the test starts and ends itself, for the rules that ask what runs: a copy of a
// small program under a chosen name, with a chosen environment and a file held open, or a
// fork that only renames itself. Killed and reaped on destruction; never a user's process.
// Used from the test body's thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
    // Runs `exe 600` (a copy of sleep, say) with `environment` added to an empty one, holding
    // `openFile` open for reading on descriptor 3 when given. posix_spawn returns once the
    // program runs, so its executable and descriptors are in place when this returns.
    ChildProcess(const std::filesystem::path& exe, const std::vector<std::string>& environment,
                 const std::optional<std::filesystem::path>& openFile = std::nullopt) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (openFile) posix_spawn_file_actions_addopen(&actions, 3, openFile->c_str(), O_RDONLY, 0);
        std::string arg0 = exe.string(), arg1 = "600";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // A fork of the test that sets its kernel name (comm) to `name` and waits.
    static ChildProcess named(const std::string& name) {
        ChildProcess child;
        int ready[2];
        if (::pipe(ready) != 0) return child;
        child.pid_ = ::fork();
        if (child.pid_ == 0) {
            ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            (void)!::write(ready[1], "x", 1);
            while (true) ::pause();
        }
        char c;
        if (child.pid_ > 0) (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return child;
    }

    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    pid_t pid() const { return pid_; }

private:
    ChildProcess() = default;
    pid_t pid_ = -1;
};
