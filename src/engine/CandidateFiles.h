// Where the duplicate and largest-file searches find their files: the home index's big files,
// kept when no folder above them is excluded, or a walk of other base folders that passes over
// excluded entries with everything below them. Both searches keep files out of bundles and
// libraries the same way (the package suffixes), each with its own list of excluded names.
//
// The walk never follows symbolic links, never enters another file system, and counts an
// unreadable folder as empty. Stateless; safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CandidateFiles {

// True when `name` ends with the suffix of an application, framework, bundle, archive or
// media library package (".app", ".photoslibrary", ...).
bool isPackageName(std::string_view name);

// True when a folder above the file (every component of `rel` but the last) has one of the
// `excluded` names exactly or is a package.
bool parentsExcluded(const std::vector<std::string>& rel, std::span<const std::string_view> excluded);

struct Found {
    std::filesystem::path path;
    std::int64_t size = 0;  // logical size
    std::optional<std::chrono::system_clock::time_point> modified;
};

// Walks each base that exists, in order, reporting regular files of at least `minBytes`.
// An entry whose name is in `excluded` or is a package is passed over with its descendants.
void walk(const std::vector<std::filesystem::path>& bases, std::span<const std::string_view> excluded,
          std::int64_t minBytes, const std::function<void(const Found&)>& visit);

}  // namespace CandidateFiles
