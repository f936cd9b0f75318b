// Child processes for the command-line tools the product runs (pgrep, docker, lsof, ...).
//
// Rules, all of them needed because many scan jobs spawn at the same time:
// - posix_spawn with O_CLOEXEC pipes, so one call's pipe never leaks into another's child and
//   delays its end of file;
// - standard input from /dev/null, or the given input text, written as the child reads it so
//   a child that answers while it reads can never deadlock us; standard error to /dev/null (a
//   child that floods its error output can never block);
// - the child leads its own process group; at the time-out the whole group gets SIGTERM and,
//   after a grace period, SIGKILL, so a hung tool or a grandchild holding the output pipe open
//   cannot keep the call blocked;
// - the group id is the child's pid, ours only until the child is reaped: its exit is observed
//   without reaping (waitid WNOWAIT), and every group signal goes out before the single reap,
//   never after; a child that exited on its own reports its own status, not a time-out;
// - the output is capped; only our own child is ever waited for (waitpid(pid)).
// The call blocks the calling thread and is safe from any number of threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct ProcessOptions {
    // Environment entries to set (NAME, value) over a copy of the current environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Inherited variables whose names begin with one of these are not passed on (a variable
    // set in `environment` still is).
    std::vector<std::string> droppedPrefixes;
    // Text fed to the child's standard input, which then ends; empty: /dev/null.
    std::string input;
    std::size_t outputCap = std::size_t{64} << 20;
    double killGraceSeconds = 5.0;
};

struct ProcessResult {
    bool launched = false;   // the program could be started
    bool timedOut = false;   // the time-out (or the output cap) ended it
    bool exited = false;     // it exited on its own (not by a signal)
    int exitStatus = -1;     // its exit status when `exited`
    std::string output;      // everything it wrote to standard output (raw bytes)

    bool succeeded() const { return launched && exited && exitStatus == 0 && !timedOut; }
};

namespace Process {

// Runs `program` (an absolute path, no shell, no PATH search) with `args`.
ProcessResult run(const std::string& program, const std::vector<std::string>& args, double timeoutSeconds,
                  const ProcessOptions& options = {});

}  // namespace Process
