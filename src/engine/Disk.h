// Free and total size of the volume that holds the user's data (the home folder's file
// system). 0 when it cannot be read; callers treat 0 as "unknown".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Disk {

std::int64_t freeBytes();
std::int64_t totalBytes();
// The same readings for the file system holding `path`.
std::int64_t freeBytes(const std::filesystem::path& path);
std::int64_t totalBytes(const std::filesystem::path& path);
// Free bytes of the data volume, absent when the reading failed: for callers that must tell a
// full disk (a real 0) from an unreadable one.
std::optional<std::int64_t> readFreeBytes();

}  // namespace Disk
