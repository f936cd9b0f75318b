/*
 * Reads file system sizes through statvfs and returns them as signed byte counts; the overloads
 * without a path measure the one holding dataVolume().
 */
#include "engine/Disk.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <limits>

namespace Disk {

namespace {

// A HOME that is unset or not absolute falls back to the root, so the reading does not depend on
// the working directory.
std::filesystem::path dataVolume() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    return "/";
}

// Divides before multiplying, so the check itself cannot overflow: with 4096-byte blocks, 2^51
// blocks or more give INT64_MAX. A zero size skips the division and yields 0.
std::int64_t clampProduct(unsigned long long blocks, unsigned long long size) {
    if (size != 0 && blocks > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) / size)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(blocks * size);
}

std::optional<std::int64_t> freeReading(const std::filesystem::path& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    // f_bavail: what the user can really use, not the root reserve.
    return clampProduct(s.f_bavail, s.f_frsize);
}

}  // namespace

std::int64_t freeBytes(const std::filesystem::path& path) { return freeReading(path).value_or(0); }

std::int64_t totalBytes(const std::filesystem::path& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return 0;
    return clampProduct(s.f_blocks, s.f_frsize);
}

std::int64_t freeBytes() { return freeBytes(dataVolume()); }
std::int64_t totalBytes() { return totalBytes(dataVolume()); }
std::optional<std::int64_t> readFreeBytes() { return freeReading(dataVolume()); }

}  // namespace Disk
