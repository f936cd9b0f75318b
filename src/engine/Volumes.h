// The mounted volumes the user can archive to, with their display names and free space. Reads
// the kernel's mount table on every call; no state; safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Volumes {

// Mount points of writable external volumes, in mount-table order.
std::vector<std::filesystem::path> external();
// The volume's label, else the last component of its path.
std::string name(const std::filesystem::path& volume);
// Bytes available to the user on the volume; 0 when it cannot be read.
std::int64_t freeBytes(const std::filesystem::path& volume);

}  // namespace Volumes
