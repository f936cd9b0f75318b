#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

extern char** environ;

namespace Process {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::vector<std::string> childEnvironment(const ProcessOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                          [&](const auto& kv) { return kv.first == name; });
        const bool dropped = std::any_of(options.droppedPrefixes.begin(), options.droppedPrefixes.end(),
                                         [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
        if (!replaced && !dropped) env.push_back(entry);
    }
    for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
    return env;
}

SteadyClock::duration seconds(double s) {
    if (!std::isfinite(s) || s < 0) s = 0;
    s = std::min(s, 1.0e7);
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(s));
}

int millisUntil(SteadyClock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
}

}  // namespace

ProcessResult run(const std::string& program, const std::vector<std::string>& args, double timeoutSeconds,
                  const ProcessOptions& options) {
    ProcessResult result;
    if (program.empty() || program.front() != '/') return result;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    const int readEnd = fds[0];
    const int writeEnd = fds[1];
    // The input goes through a socket pair rather than a pipe: send() with MSG_NOSIGNAL never
    // raises SIGPIPE when the child stops reading early.
    int inputFds[2] = {-1, -1};
    if (!options.input.empty() && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) {
        ::close(readEnd);
        ::close(writeEnd);
        return result;
    }
    int inputEnd = inputFds[0];
    size_t inputSent = 0;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (inputEnd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFds[1], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The parent ignores SIGPIPE; an ignored signal would stay ignored in the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &noMask);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                       POSIX_SPAWN_SETSIGMASK));

    std::vector<std::string> argStrings;
    argStrings.reserve(args.size() + 1);
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = childEnvironment(options);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(writeEnd);
    if (inputFds[1] >= 0) ::close(inputFds[1]);
    const auto closeInput = [&] {
        if (inputEnd >= 0) ::close(inputEnd);
        inputEnd = -1;
    };
    if (spawnError != 0) {
        ::close(readEnd);
        closeInput();
        return result;
    }
    result.launched = true;

    const auto start = SteadyClock::now();
    const auto deadline = start + seconds(timeoutSeconds);
    const auto grace = seconds(options.killGraceSeconds);
    bool termSent = false;
    bool killSent = false;
    int status = 0;
    bool eof = false;
    char buffer[65536];

    // The group id is the leader's pid, which stays ours only until the leader is reaped: its
    // exit is observed without reaping it (WNOWAIT), every group signal is sent before the one
    // reap at the end, and never after it, when an unrelated process may hold that id.
    bool leaderExited = false;
    bool leaderLost = false;  // reaped by someone else (SIGCHLD ignored): its id is not ours
    const auto leaderGone = [&] {
        if (!leaderExited) {
            siginfo_t info{};
            const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == 0 && info.si_pid == pid) leaderExited = true;
            if (r < 0 && errno == ECHILD) leaderExited = leaderLost = true;
        }
        return leaderExited;
    };
    const auto signalGroup = [&](int sig) {
        if (!leaderLost) ::kill(-pid, sig);
    };
    // At the deadline what is left of the group is ended; the call counts as timed out only
    // when our child itself was still running (a child that exited on its own keeps its status
    // even when something it started still holds the output).
    const auto enforceDeadline = [&](SteadyClock::time_point now) {
        if (!termSent && now >= deadline) {
            if (!leaderGone()) result.timedOut = true;
            termSent = true;
            signalGroup(SIGTERM);
        }
        if (termSent && !killSent && now >= deadline + grace) {
            killSent = true;
            signalGroup(SIGKILL);
        }
    };

    while (!eof) {
        const auto now = SteadyClock::now();
        enforceDeadline(now);
        // Once our child is gone and the group has had its SIGKILL, whoever still holds the
        // pipe has left the group (a daemon): stop waiting for it.
        if (killSent && leaderGone()) break;

        SteadyClock::time_point wake = deadline;
        if (termSent) wake = deadline + grace;
        if (killSent) wake = now + std::chrono::milliseconds(100);
        pollfd pfd[2] = {{readEnd, POLLIN, 0}, {inputEnd, POLLOUT, 0}};
        // Short polls, so the deadline and the child's exit are noticed even when a grandchild
        // keeps the pipe open.
        const int wait = std::min(millisUntil(wake), 100);
        const int pr = ::poll(pfd, inputEnd >= 0 ? 2 : 1, wait);
        if (pr < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (pr == 0) continue;
        if (inputEnd >= 0 && (pfd[1].revents & POLLOUT) != 0) {
            const size_t chunk = std::min<size_t>(options.input.size() - inputSent, 65536);
            const ssize_t sent =
                ::send(inputEnd, options.input.data() + inputSent, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) inputSent += static_cast<size_t>(sent);
            // All sent (the child sees the end of its input), or the child stopped reading.
            if (inputSent == options.input.size() || (sent < 0 && errno != EAGAIN && errno != EINTR)) closeInput();
        } else if (inputEnd >= 0 && pfd[1].revents != 0) {
            closeInput();
        }
        if (pfd[0].revents == 0) continue;
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n > 0) {
            const size_t room = options.outputCap - std::min(options.outputCap, result.output.size());
            result.output.append(buffer, std::min(static_cast<size_t>(n), room));
            if (result.output.size() >= options.outputCap) {
                result.timedOut = true;
                termSent = killSent = true;
                signalGroup(SIGKILL);
                break;
            }
        } else if (n == 0) {
            eof = true;
        } else if (errno != EINTR && errno != EAGAIN) {
            break;
        }
    }
    ::close(readEnd);
    closeInput();

    // The pipe closed (or we gave up on it); the child is exiting or must be made to. Signals
    // still go out only while it is unreaped.
    bool reaped = false;
    while (!reaped) {
        if (!leaderGone()) {
            enforceDeadline(SteadyClock::now());
            ::usleep(killSent ? 2000 : 5000);
            continue;
        }
        const pid_t w = ::waitpid(pid, &status, 0);
        if (w == pid) reaped = true;
        else if (w < 0 && errno != EINTR) break;
    }
    if (reaped && WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace Process
