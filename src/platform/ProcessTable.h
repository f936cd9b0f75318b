// The processes of the current user, read from /proc: process number and executable path.
// Processes we may not inspect are skipped. A fresh reading on every call; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ProcessTable {

struct Entry {
    int pid = 0;
    std::filesystem::path exe;  // without the kernel's " (deleted)" mark
};

std::vector<Entry> currentUser();
// The executable path as /proc reports it, with a trailing " (deleted)" removed.
std::filesystem::path cleanExePath(const std::string& link);

}  // namespace ProcessTable
