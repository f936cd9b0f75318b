// The applications running for this user, as bundle identifier and name. On Linux an
// "application" is a process of ours whose executable lies inside a ".app" bundle; its
// Info.plist gives the identifier and name. A fresh reading on every call, from any thread;
// tests replace the reading with a fixed list through ScopedOverride.
//
// `instances` names the processes of one application by pid and start time, so that a later
// `ended` test (and a signal) can never mistake a new process that reused the pid for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct RunningApp {
    std::optional<std::string> identifier;
    std::optional<std::string> name;  // the name shown for it
};

namespace RunningApps {

std::vector<RunningApp> current();

struct Instance {
    pid_t pid = 0;
    std::uint64_t start = 0;  // field 22 of /proc/<pid>/stat
    friend bool operator==(const Instance&, const Instance&) = default;
};

// This user's processes whose innermost enclosing bundle reports exactly `bundleID`.
std::vector<Instance> instances(const std::string& bundleID);
// True once the process is gone, is a zombie, or its pid now belongs to another process
// (another start time). `procRoot` is a test seam.
bool ended(const Instance& instance, const std::filesystem::path& procRoot = "/proc");

class ScopedOverride {
public:
    explicit ScopedOverride(std::vector<RunningApp> apps);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;
};

}  // namespace RunningApps
