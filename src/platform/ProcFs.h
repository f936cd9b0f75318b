// Reading processes from /proc: the ids, and per process the bytes it has written to storage,
// its start time, its parent, its owner and its executable. This is what the disk activity
// monitor samples every few seconds, so one process costs a handful of small reads and no
// allocation beyond its texts.
//
// A process that cannot be inspected (another user's, a kernel thread, one that exited while
// being read, a kernel without I/O accounting) gives no record at all; callers simply skip it.
// The folder holding the process entries is a parameter so tests can read a fake /proc. Pure
// reads, safe from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ProcFs {

namespace fs = std::filesystem;

struct ProcessInfo {
    pid_t pid = 0;
    std::uint64_t written = 0;  // "write_bytes" of <pid>/io: bytes sent to storage so far
    std::uint64_t start = 0;    // field 22 of <pid>/stat (clock ticks since boot)
    std::string path;           // executable, without the kernel's " (deleted)" mark
    // The name the kernel keeps for the process (<pid>/comm), read only when the executable
    // says nothing readable: a memfd ("/memfd:…") or a file deleted since it started. Empty
    // otherwise.
    std::string kernelName;
    pid_t parent = 0;           // field 4 of <pid>/stat
    // The owner when the real, effective and saved user ids agree; absent for a process that
    // changed identity (a set-user-id program), which is never treated as the user's own.
    std::optional<uid_t> uid;
};

// Who a process is, without its I/O counters: enough to recognise it again later.
struct Identity {
    std::uint64_t start = 0;
    pid_t parent = 0;
    std::optional<uid_t> uid;
    char state = '?';  // field 3 of <pid>/stat: 'R', 'S', ... 'Z' for a zombie, 'X' for dead
};

// The process ids listed under `root`, in directory order.
std::vector<pid_t> listPids(const fs::path& root = "/proc");
std::optional<Identity> identify(pid_t pid, const fs::path& root = "/proc");
// One process, or nothing when any required part cannot be read.
std::optional<ProcessInfo> read(pid_t pid, const fs::path& root = "/proc");

// Parsers of the single files, exposed for tests.
// Start time (field 22) of a stat line; the command name in parentheses may itself hold
// blanks and parentheses, so fields are counted after the last ')'.
std::optional<std::uint64_t> startTime(std::string_view stat);
std::optional<pid_t> parentPid(std::string_view stat);
// The state letter (field 3) of a stat line.
std::optional<char> state(std::string_view stat);
// The "write_bytes:" value of an io file; absent when the line is missing.
std::optional<std::uint64_t> writeBytes(std::string_view io);
// The owner from a status file's "Uid:" line (see ProcessInfo::uid).
std::optional<uid_t> owner(std::string_view status);
// The target of an exe link without a trailing " (deleted)".
std::string executablePath(std::string_view linkTarget);
// Whether an exe link names no file one could look at: a memfd or a deleted file.
bool executableIsGone(std::string_view linkTarget);
// The name of a comm file, without its line break.
std::string commName(std::string_view comm);

}  // namespace ProcFs
