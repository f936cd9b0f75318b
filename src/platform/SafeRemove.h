// Permanent removal of a file or a whole folder that never follows a symbolic link and never
// leaves the file system it started on: a link is removed as the link, a folder that is a
// mount point (another device, or another mount of the same one) is neither entered nor
// removed. Every entry is handled relative to an open folder descriptor (openat with
// O_NOFOLLOW, unlinkat), so a folder swapped for a link while the removal runs is refused
// rather than followed. A folder of ours that its tool keeps read-only (the Go module cache)
// gets its owner's permissions back before its entries go. One failure never stops the rest;
// what stays is reported, and so is the space the removal released: the allocated blocks of
// every file whose last link it removed (a file still linked elsewhere frees nothing) and of
// every folder it removed. Given limits, it removes only what a scan judged: the top entry
// must still be the object judged (device and inode), and an entry changed (modified or
// status changed) after the judged newest change is kept, with the folders holding it; an
// entry added to a folder after the folder was listed keeps the folder too.
// Synchronous, no shared state, safe from any thread. A test may set a hook that runs
// between the check of a folder and its opening (one process-wide pointer; set it only while
// no removal runs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RemoveOutcome {
    int error = 0;                                // errno of the first failure; 0 when all went
    std::vector<std::filesystem::path> kept;      // entries that could not be removed
    std::int64_t released = 0;                    // allocated bytes freed, also when some stayed
    bool changed = false;                         // something was kept for being outside the limits

    bool ok() const { return error == 0; }
};

// What a removal may take: the top entry is the object (device, inode) that was judged, and
// nothing at or below it changed after `newestChange` (nanoseconds since the epoch).
struct RemoveLimits {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t newestChange = 0;
};

namespace SafeRemove {

// Removes `path` with everything below it. The parent chain of `path` must be free of
// symbolic links (a resolved parent, as the protection rules judge it); a link on the way
// makes the call fail with ELOOP and removes nothing.
RemoveOutcome remove(const std::filesystem::path& path, const RemoveLimits* limits = nullptr);

// Removes the entry `name` of the open folder `dirFd`; `shown` is the path used in `kept`.
RemoveOutcome removeAt(int dirFd, const std::string& name, const std::filesystem::path& shown,
                       const RemoveLimits* limits = nullptr);

// Test seam: called with the folder descriptor and the name of every folder about to be
// opened for emptying, after it was checked to be a plain folder on the same mount. Null
// (the default) calls nothing.
using BeforeOpenHook = void (*)(int dirFd, const char* name);
void setBeforeOpenHook(BeforeOpenHook hook);

}  // namespace SafeRemove
