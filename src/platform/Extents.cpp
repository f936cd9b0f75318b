#include "platform/Extents.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace Extents {

namespace {

// Sorted by offset, with neighbours that continue each other both in the file and on the disk
// joined: file systems split the same storage into extents differently.
std::vector<Extent> joined(std::vector<Extent> extents) {
    std::sort(extents.begin(), extents.end(), [](const Extent& x, const Extent& y) { return x.logical < y.logical; });
    std::vector<Extent> out;
    for (const Extent& e : extents) {
        if (!out.empty() && out.back().logical + out.back().length == e.logical &&
            out.back().physical + out.back().length == e.physical) {
            out.back().length += e.length;
            continue;
        }
        out.push_back(Extent{e.logical, e.physical, e.length, 0});
    }
    return out;
}

}  // namespace

bool plainlyShared(std::uint32_t flags) {
    constexpr std::uint32_t harmless = FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_LAST | FIEMAP_EXTENT_MERGED;
    return (flags & FIEMAP_EXTENT_SHARED) != 0 && (flags & ~harmless) == 0;
}

std::optional<std::vector<Extent>> sharedExtents(const Query& query) {
    constexpr std::uint32_t batch = 64;
    std::vector<Extent> out;
    std::uint64_t start = 0;
    while (true) {
        const auto extents = query(start, batch);
        // A failed query, or one that ends before the extent marked last: what was read is
        // not the whole file, and a part proves nothing about the rest.
        if (!extents || extents->empty()) return std::nullopt;
        for (const Extent& e : *extents) {
            if (!plainlyShared(e.flags) || e.length == 0) return std::nullopt;
            out.push_back(e);
            if ((e.flags & FIEMAP_EXTENT_LAST) != 0) return out;
        }
        const Extent& last = extents->back();
        if (last.logical + last.length <= start) return std::nullopt;  // no progress
        start = last.logical + last.length;
    }
}

std::optional<std::vector<Extent>> sharedExtents(int fd) {
    // fiemap ends in a flexible array of fiemap_extent; the buffer is kept 8-byte aligned.
    std::vector<std::uint64_t> buffer;
    return sharedExtents([fd, &buffer](std::uint64_t start, std::uint32_t count) -> std::optional<std::vector<Extent>> {
        buffer.assign((sizeof(fiemap) + count * sizeof(fiemap_extent) + 7) / 8, 0);
        auto* map = reinterpret_cast<fiemap*>(buffer.data());
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = count;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents > count) return std::nullopt;
        std::vector<Extent> extents;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            extents.push_back(Extent{e.fe_logical, e.fe_physical, e.fe_length, e.fe_flags});
        }
        return extents;
    });
}

bool sameStorage(std::vector<Extent> a, std::vector<Extent> b) {
    if (a.empty() || b.empty()) return false;
    const auto plain = [](const Extent& e) { return plainlyShared(e.flags); };
    if (!std::all_of(a.begin(), a.end(), plain) || !std::all_of(b.begin(), b.end(), plain)) return false;
    return joined(std::move(a)) == joined(std::move(b));
}

}  // namespace Extents
