// The processes of the current user, read from /proc: process number and executable path, or
// the names they go by. Processes we may not inspect are skipped. A fresh reading on every
// call; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ProcessTable {

struct Entry {
    int pid = 0;
    std::filesystem::path exe;  // without the kernel's " (deleted)" mark
};

std::vector<Entry> currentUser();

// What the current user's processes are called, lower-cased: the kernel's name (comm) and the
// executable's file name; the executables' paths as they are; and the IDs of the Flatpak
// applications they run, lower-cased, as each sandbox states it in its /.flatpak-info.
// `procRoot` is a test seam.
struct Names {
    std::set<std::string> processes;
    std::set<std::filesystem::path> executables;
    std::set<std::string> flatpakApps;
};
Names currentUserNames(const std::filesystem::path& procRoot = "/proc");
// The value of `name` in the environment a process started with (/proc/<pid>/environ);
// nothing when it is not set or cannot be read (another user's process).
std::optional<std::string> environmentValue(int pid, std::string_view name);
// The application ID of a /.flatpak-info file: "name" in its [Application] group, "" without.
std::string flatpakAppId(std::string_view info);
// The executable path as /proc reports it, with a trailing " (deleted)" removed.
std::filesystem::path cleanExePath(const std::string& link);

}  // namespace ProcessTable
