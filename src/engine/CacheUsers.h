// Who uses an application's cache folder right now, asked by the scan before it offers the
// folder and again by the cleaner just before removal: a running bundle of that identifier, a
// process of this user with the folder's name (kernel or executable name, any case), a process
// whose executable path names it (/opt/google/chrome/chrome uses google-chrome), a Flatpak
// application of that ID, or any process with a file open at or below the folder (by identity,
// see OpenFiles).
//
// The process table is read once per value, from SystemPaths' /proc (tests move it under a
// fake root). It fails closed: when the table cannot be read every folder is in use.
// An immutable value once read; any thread.
#pragma once

#include "platform/ProcessTable.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CacheUsers {
public:
    // Reads who uses `folders` now; `identifiers` are the running bundles' identifiers,
    // lower-cased.
    static CacheUsers read(std::set<std::string> identifiers, const std::vector<std::filesystem::path>& folders);
    // The same, with the bundles running now.
    static CacheUsers read(const std::vector<std::filesystem::path>& folders);

    // Whether `folder` (one of those read) is in use; its name is its last component.
    bool uses(const std::filesystem::path& folder) const;
    // Whether the process table could be read.
    bool known() const { return inUse_.has_value(); }

    // Whether an executable's path names the folder `loweredName`: one of its components, or
    // two or three neighbouring ones joined by "-", "_", "." or nothing ("google-chrome" for
    // /opt/google/chrome/chrome), compared lower-cased.
    static bool pathNames(const std::filesystem::path& executable, std::string_view loweredName);

private:
    std::set<std::string> identifiers_;
    ProcessTable::Names names_;
    std::optional<std::vector<std::filesystem::path>> inUse_;
};
