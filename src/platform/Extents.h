// Where a file's data lies on the disk, as the file system reports it (the FIEMAP ioctl), for
// telling reflink clones from copies. Copy-on-write file systems (btrfs, XFS) let `cp` make a
// clone that shares its source's blocks: the two are one stored content under two names, and
// removing either frees almost nothing, exactly like a second hard link. Two files are clones
// when every extent of both is marked shared and both lie at the same physical addresses at the
// same offsets; an extent whose place is not a plain disk address (inline, compressed or
// encrypted data, delayed or unknown allocation, preallocated space) proves nothing.
//
// Reading stops at the first extent that is not plainly shared, so a file on a file system
// without shared extents, or without the ioctl, costs one small query. The comparison is a pure
// function of two extent lists. No shared state; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Extents {

struct Extent {
    std::uint64_t logical = 0;   // offset in the file
    std::uint64_t physical = 0;  // address on the device
    std::uint64_t length = 0;
    std::uint32_t flags = 0;     // FIEMAP_EXTENT_* bits

    bool operator==(const Extent&) const = default;
};

// True for an extent that is shared with another file and lies at a plain disk address.
bool plainlyShared(std::uint32_t flags);

// The extents of the open regular file `fd` when every one of them is plainly shared; no value
// when one is not, when the file has no extent, or when the file system cannot tell all of
// them (a query fails part-way, or the answers end before the extent marked last).
std::optional<std::vector<Extent>> sharedExtents(int fd);

// One query of the file system's map: the extents from file offset `start` on, at most
// `count`; no value when the query failed. sharedExtents(fd) asks FIEMAP; tests ask a script.
using Query = std::function<std::optional<std::vector<Extent>>(std::uint64_t start, std::uint32_t count)>;
std::optional<std::vector<Extent>> sharedExtents(const Query& query);

// True when the two files' extents (as sharedExtents gives them, in any order or split) are
// all plainly shared and cover the same offsets at the same physical addresses: the files are
// one stored content. Empty lists prove nothing.
bool sameStorage(std::vector<Extent> a, std::vector<Extent> b);

}  // namespace Extents
