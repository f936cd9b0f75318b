// Finding the project files of video editors for the media-reference search. The walk reads
// everything the leftover walk looks at and more: hidden folders, and project folders reached
// through a symbolic link or on another file system (read only, never removed through; a set
// of visited folders by device and inode stops loops). It says when it could not look
// everywhere (a folder it could not list, or more entries than its cap), because an unread
// project may reference any leftover: the caller then offers none.
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ProjectFiles {

namespace fs = std::filesystem;

struct Found {
    std::vector<fs::path> files;  // in walk order, each once
    bool complete = true;
};

using Test = std::function<bool(const fs::path& path, const std::string& name)>;

// Walks each of `roots` (a missing root is skipped) and takes the regular files, links to
// them included, for which `wanted` holds. Folders for which `skipped` holds are not entered.
// Each root may show at most `cap` entries; beyond that the walk of that root stops and the
// search is incomplete, as when a folder cannot be listed.
Found find(const std::vector<fs::path>& roots, std::size_t cap, const Test& skipped, const Test& wanted);

}  // namespace ProjectFiles
