// Paths::resolveExistingPrefix for many paths in a row, each folder resolved once: the result
// of every folder met is kept, so the paths of one search that share their folders cost one
// lstat per new folder instead of a resolution of every component of every path. The answers
// are those of Paths::resolveExistingPrefix at the moment each folder was first met; a
// resolver lives as long as one search (a link changed meanwhile is not seen again).
// Not thread-safe: one resolver per thread.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

class FolderResolver {
public:
    // The same as Paths::resolveExistingPrefix(p).
    std::filesystem::path resolveExistingPrefix(const std::filesystem::path& p);

private:
    std::unordered_map<std::string, std::filesystem::path> resolved_;
};
