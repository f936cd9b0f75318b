#include "platform/SafeRemove.h"

#include "platform/Fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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

bool placeOf(int dirFd, const char* name, int flags, Place& place, mode_t* mode = nullptr) {
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &sx) != 0)
        return false;
    place.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    place.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    place.mount = sx.stx_mnt_id;
    if (mode != nullptr) *mode = sx.stx_mode;
    return true;
}

void fail(RemoveOutcome& out, int code, const std::filesystem::path& shown) {
    if (out.error == 0) out.error = code;
    out.kept.push_back(shown);
}

void removeEntry(int dirFd, const Place& parent, const std::string& name, const std::filesystem::path& shown,
                 RemoveOutcome& out) {
    Place place;
    mode_t mode = 0;
    if (!placeOf(dirFd, name.c_str(), 0, place, &mode)) {
        fail(out, errno, shown);
        return;
    }
    if (!S_ISDIR(mode)) {
        if (::unlinkat(dirFd, name.c_str(), 0) != 0) fail(out, errno, shown);
        return;
    }
    if (!place.sameMountAs(parent)) {
        fail(out, EBUSY, shown);  // a mount point: the mounted data is not ours to remove
        return;
    }
    const Fd dir = Fd::openDirNoFollow(dirFd, name);
    if (!dir.valid()) {
        fail(out, errno, shown);
        return;
    }
    // Checked again on the open folder: what was judged a plain folder may have been
    // replaced by a mount since.
    Place opened;
    if (!placeOf(dir.get(), "", AT_EMPTY_PATH, opened) || !opened.sameMountAs(parent)) {
        fail(out, EBUSY, shown);
        return;
    }
    // Some tools keep their trees read-only on purpose (the Go module cache); a folder of ours
    // that is being removed anyway gets its owner's permissions back first, so the removal
    // does not stop half-way.
    struct stat self {};
    if (::fstat(dir.get(), &self) == 0 && self.st_uid == ::geteuid() && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(dir.get(), (self.st_mode & 07777) | S_IRWXU);
    const size_t keptBefore = out.kept.size();
    std::vector<std::string> names;
    const int listError = Fd::listNames(dir.get(), names);
    for (const auto& child : names) removeEntry(dir.get(), opened, child, shown / child, out);
    if (listError != 0) {
        fail(out, listError, shown);
        return;
    }
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
        // A folder that still holds something reported below needs no line of its own.
        if (errno != ENOTEMPTY || out.kept.size() == keptBefore) fail(out, errno, shown);
    }
}

}  // namespace

namespace SafeRemove {

RemoveOutcome removeAt(int dirFd, const std::string& name, const std::filesystem::path& shown) {
    RemoveOutcome out;
    Place parent;
    if (!placeOf(dirFd, "", AT_EMPTY_PATH, parent)) {
        fail(out, errno, shown);
        return out;
    }
    removeEntry(dirFd, parent, name, shown, out);
    return out;
}

RemoveOutcome remove(const std::filesystem::path& path) {
    std::string leaf;
    const Fd parent = Fd::openParentNoFollow(path, leaf);
    if (!parent.valid()) {
        RemoveOutcome out;
        fail(out, errno, path);
        return out;
    }
    return removeAt(parent.get(), leaf, path);
}

}  // namespace SafeRemove
