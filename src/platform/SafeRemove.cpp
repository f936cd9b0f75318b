#include "platform/SafeRemove.h"

#include "platform/Fd.h"
#include "platform/FolderStack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <set>
#include <utility>

namespace {

// Where an entry lives: its device and, when the kernel tells it, its mount.
struct Place {
    dev_t device = 0;
    std::uint64_t mount = 0;
    bool hasMount = false;

    bool sameMountAs(const Place& other) const {
        if (device != other.device) return false;
        return !(hasMount && other.hasMount && mount != other.mount);
    }
};

// An entry's kind and allocated bytes. Unlinking a file frees its blocks only when that was
// its last link; a folder's own blocks go with the folder.
struct Held {
    mode_t mode = 0;
    std::int64_t bytes = 0;
    bool lastLink = false;
    std::uint64_t inode = 0;
    std::int64_t change = 0;  // the later of modification and status change, in nanoseconds

    std::int64_t releasedByUnlink() const { return lastLink ? bytes : 0; }
};

bool placeOf(int dirFd, const char* name, int flags, Place& place, Held* held = nullptr) {
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MNT_ID | STATX_NLINK | STATX_BLOCKS | STATX_INO | STATX_MTIME | STATX_CTIME,
                &sx) != 0)
        return false;
    place.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    place.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    place.mount = sx.stx_mnt_id;
    if (held != nullptr) {
        held->mode = sx.stx_mode;
        held->bytes = (sx.stx_mask & STATX_BLOCKS) != 0 ? static_cast<std::int64_t>(sx.stx_blocks) * 512 : 0;
        held->lastLink = (sx.stx_mask & STATX_NLINK) != 0 && sx.stx_nlink == 1;
        held->inode = sx.stx_ino;
        const auto ns = [](const struct statx_timestamp& t) {
            return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
        };
        held->change = std::max(ns(sx.stx_mtime), ns(sx.stx_ctime));
    }
    return true;
}

void fail(RemoveOutcome& out, int code, const std::filesystem::path& shown) {
    if (out.error == 0) out.error = code;
    out.kept.push_back(shown);
}

// The path shown for the entry `name` of the innermost folder in `names`, the chain of folder
// names below the removed entry `shown`. Built only for what is reported.
std::filesystem::path shownPath(const std::filesystem::path& shown, const std::vector<const std::string*>& names,
                                const std::string* name) {
    std::filesystem::path p = shown;
    for (const auto* n : names) p /= *n;
    if (name != nullptr) p /= *name;
    return p;
}

std::atomic<SafeRemove::BeforeOpenHook> beforeOpenHook{nullptr};

// Opens the folder `name` of `dirFd` for emptying it: checked to be on the mount of `parent`
// (before and after opening), given back its owner's permissions when a tool made it
// read-only. Returns 0 with `dir` and `place` set, or an errno.
// `checked` is what the folder was when it was judged; a folder that is another one once open
// (swapped in under the name meanwhile) is left alone with ESTALE.
int openForRemoval(int dirFd, const Place& parent, const std::string& name, const Place& checkedPlace,
                   const Held& checked, Fd& dir, Place& place, Held& held) {
    if (const auto hook = beforeOpenHook.load()) hook(dirFd, name.c_str());
    dir = Fd::openDirNoFollow(dirFd, name);
    if (!dir.valid()) return errno;
    // Checked again on the open folder: what was judged a plain folder may have been
    // replaced by a mount since.
    if (!placeOf(dir.get(), "", AT_EMPTY_PATH, place, &held) || !place.sameMountAs(parent)) return EBUSY;
    if (place.device != checkedPlace.device || held.inode != checked.inode) return ESTALE;
    // Some tools keep their trees read-only on purpose (the Go module cache); a folder of ours
    // that is being removed anyway gets its owner's permissions back first, so the removal
    // does not stop half-way.
    struct stat self {};
    if (::fstat(dir.get(), &self) == 0 && self.st_uid == ::geteuid() && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(dir.get(), (self.st_mode & 07777) | S_IRWXU);
    return 0;
}

// Removes the entry `name` of `dirFd` (on the mount `parent`), walking a folder's contents
// with an explicit stack of levels, so a tree of any depth is removed with a few descriptors.
void removeEntry(int dirFd, const Place& parent, const std::string& name, const std::filesystem::path& shown,
                 const RemoveLimits* limits, RemoveOutcome& out) {
    struct Level {
        std::string name;
        Place place;
        std::vector<std::string> names;
        std::size_t next = 0;
        std::size_t keptBefore = 0;
        int listError = 0;
        std::int64_t ownBytes = 0;  // the folder's own blocks, freed with it
    };
    FolderStack stack(dirFd);
    std::vector<Level> levels;
    // The names of the folders entered below the top entry, for the paths reported.
    std::vector<const std::string*> chain;
    const std::string* entryName = &name;
    Place entryParent = parent;
    // Files of several links whose other links this removal took: unlinking one changed the
    // status of the others, which is no change of the user's.
    std::set<std::pair<dev_t, std::uint64_t>> relinked;
    // Whether the entry lies outside the limits: another object at the top, or changed after
    // the newest change judged.
    const auto outsideLimits = [&](const Place& place, const Held& held, bool top) {
        if (limits == nullptr) return false;
        if (top && (place.device != static_cast<dev_t>(limits->device) || held.inode != limits->inode)) return true;
        return held.change > limits->newestChange && relinked.count({place.device, held.inode}) == 0;
    };
    while (true) {
        if (entryName != nullptr) {
            // One entry of the innermost folder (or the top entry itself).
            const std::string& n = *entryName;
            const Place within = entryParent;
            entryName = nullptr;
            const auto report = [&](int code) {
                fail(out, code, levels.empty() ? shown : shownPath(shown, chain, &n));
            };
            Place place;
            Held held;
            const int here = stack.current();
            if (!placeOf(here, n.c_str(), 0, place, &held)) {
                report(errno);
            } else if (outsideLimits(place, held, levels.empty())) {
                out.changed = true;
                report(ESTALE);
            } else if (!S_ISDIR(held.mode)) {
                if (::unlinkat(here, n.c_str(), 0) != 0) {
                    report(errno);
                } else {
                    out.released += held.releasedByUnlink();
                    if (!held.lastLink) relinked.insert({place.device, held.inode});
                }
            } else if (!place.sameMountAs(within)) {
                report(EBUSY);  // a mount point: the mounted data is not ours to remove
            } else {
                Fd dir;
                Place opened;
                Held openedHeld;
                if (const int r = openForRemoval(here, within, n, place, held, dir, opened, openedHeld)) {
                    if (r == ESTALE && limits != nullptr) out.changed = true;
                    report(r);
                } else {
                    Level level{n, opened, {}, 0, out.kept.size(), 0, openedHeld.bytes};
                    level.listError = Fd::listNames(dir.get(), level.names);
                    if (const int pushError = stack.push(std::move(dir))) {
                        report(pushError);
                    } else {
                        if (!levels.empty()) chain.push_back(&n);
                        levels.push_back(std::move(level));
                    }
                }
            }
        }
        if (levels.empty()) return;
        Level& level = levels.back();
        if (level.next < level.names.size()) {
            entryName = &level.names[level.next++];
            entryParent = level.place;
            continue;
        }
        // The folder's entries are done: leave it and remove it.
        // Built only when reported: a path per level would make a deep chain quadratic.
        const auto self = [&] { return levels.size() == 1 ? shown : shownPath(shown, chain, nullptr); };
        if (const int r = stack.pop()) {
            // The folder was moved away under the removal: nothing above it is touched.
            fail(out, r, self());
            return;
        }
        if (level.listError != 0) {
            fail(out, level.listError, self());
        } else if (::unlinkat(stack.current(), level.name.c_str(), AT_REMOVEDIR) != 0) {
            // A folder that still holds something reported below needs no line of its own.
            if (errno != ENOTEMPTY || out.kept.size() == level.keptBefore) fail(out, errno, self());
        } else {
            out.released += level.ownBytes;
        }
        levels.pop_back();
        if (!chain.empty()) chain.pop_back();
    }
}

}  // namespace

namespace SafeRemove {

void setBeforeOpenHook(BeforeOpenHook hook) { beforeOpenHook = hook; }

RemoveOutcome removeAt(int dirFd, const std::string& name, const std::filesystem::path& shown,
                       const RemoveLimits* limits) {
    RemoveOutcome out;
    Place parent;
    if (!placeOf(dirFd, "", AT_EMPTY_PATH, parent)) {
        fail(out, errno, shown);
        return out;
    }
    removeEntry(dirFd, parent, name, shown, limits, out);
    return out;
}

RemoveOutcome remove(const std::filesystem::path& path, const RemoveLimits* limits) {
    std::string leaf;
    const Fd parent = Fd::openParentNoFollow(path, leaf);
    if (!parent.valid()) {
        RemoveOutcome out;
        fail(out, errno, path);
        return out;
    }
    return removeAt(parent.get(), leaf, path, limits);
}

}  // namespace SafeRemove
