/*
 * Moves an entry into a Trash folder on its own file system, since a rename cannot cross devices,
 * and empties such folders. moveToTrash() picks the home Trash when the devices match, else a
 * per-user folder at the top of the entry's file system, and trashInto() then writes the info file
 * and renames the entry. Failures come back as errno values, with 0 for success; empty() returns
 * the bytes released instead.
 */
#include "platform/Trash.h"

#include "platform/Fd.h"
#include "platform/Paths.h"
#include "platform/SafeMove.h"
#include "platform/SafeRemove.h"
#include "platform/SystemPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates `name` in `dirFd` when missing (private to the user) and opens it without
// following a link; an existing entry must be a folder.
Fd ensureDir(int dirFd, const std::string& name) {
    // An existing entry is no failure here; the opening below then refuses it if it is a link or
    // not a folder.
    if (::mkdirat(dirFd, name.c_str(), 0700) != 0 && errno != EEXIST) return Fd();
    return Fd::openDirNoFollow(dirFd, name);
}

// The home Trash folder, created with its missing parents.
Fd openHomeTrash(const fs::path& trash) {
    std::error_code ec;
    // The error is not looked at: if the parents could not be made, opening the parent below fails
    // and reports it.
    fs::create_directories(trash.parent_path(), ec);
    const Fd parent = Fd::openDir(trash.parent_path());
    if (!parent.valid()) return Fd();
    return ensureDir(parent.get(), Paths::lastComponent(trash));
}

// The top folder of the file system holding `path` (whose parent exists): the last folder
// on the way up that is on the same device.
fs::path topDirOf(const fs::path& path, dev_t device) {
    // For /mnt/disk/a/b with a disk mounted at /mnt/disk, it starts at /mnt/disk/a, climbs to
    // /mnt/disk, and stops there because /mnt is on another device. An lstat that fails ends the
    // climb as well.
    fs::path top = path.parent_path();
    while (top != top.root_path()) {
        struct stat st {};
        if (::lstat(top.parent_path().c_str(), &st) != 0 || st.st_dev != device) break;
        top = top.parent_path();
    }
    return top;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// write() may take only part of the text, so the loop goes on from what is done; a call
// interrupted by a signal is repeated. Returns 0 or the errno.
int writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Moves the entry `leaf` of `fromDir` into the Trash folder `trashFd`; `infoPath` is the
// Path= value.
int trashInto(int fromDir, const std::string& leaf, int trashFd, const std::string& infoPath, fs::path* trashedAs,
              const fs::path& trashFolder) {
    const Fd files = ensureDir(trashFd, "files");
    const Fd info = ensureDir(trashFd, "info");
    if (!files.valid() || !info.valid()) return errno;
    const std::string body =
        "[Trash Info]\nPath=" + Trash::percentEncode(infoPath) + "\nDeletionDate=" + deletionDate() + "\n";
    // The info file claims the name: O_EXCL lets only one process create it, and a taken name
    // leads to the next number. The entry moves only after its info file is complete, so it does
    // not arrive in the Trash without a record of where it came from.
    for (int n = 0;; ++n) {
        const std::string name = n == 0 ? leaf : Paths::numberedName(leaf, n);
        const std::string infoName = name + ".trashinfo";
        Fd infoFd(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid()) {
            if (errno == EEXIST) continue;
            return errno;
        }
        int r = writeAll(infoFd.get(), body);
        if (r == 0 && ::fsync(infoFd.get()) != 0) r = errno;
        // release() gives up the descriptor so that it is not closed a second time by `infoFd`. An
        // error from close() counts as a failed write.
        if (r == 0 && ::close(infoFd.release()) != 0) r = errno;
        // "files" may hold this name even though "info" did not. The rename then reports EEXIST
        // instead of replacing, the new info file is taken away again and the next number is
        // tried; any other error ends the attempt.
        if (r == 0) r = SafeMove::renameNoReplace(fromDir, leaf, files.get(), name);
        if (r == 0) {
            if (trashedAs != nullptr) *trashedAs = trashFolder / "files" / name;
            return 0;
        }
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (r != EEXIST) return r;
    }
}

}  // namespace

namespace Trash {

fs::path folder(const fs::path& home) { return SystemPaths::dataHome(home) / "Trash"; }

// Works on bytes, not characters: "a b" becomes "a%20b" and "é" becomes "%C3%A9". Slashes stay, so
// the result still reads as a path. The bytes are unsigned because each half is an index into
// `hex`.
std::string percentEncode(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int moveToTrash(const fs::path& path, const fs::path& home, fs::path* trashedAs) {
    std::string leaf;
    const Fd fromDir = Fd::openParentNoFollow(path, leaf);
    if (!fromDir.valid()) return errno;
    struct stat entry {};
    // Looks at the entry itself, so a link is judged by the device it lies on, not by its
    // target's.
    if (::fstatat(fromDir.get(), leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;

    const fs::path homeTrash = folder(home);
    const Fd trash = openHomeTrash(homeTrash);
    struct stat trashSt {};
    if (trash.valid() && ::fstat(trash.get(), &trashSt) == 0 && trashSt.st_dev == entry.st_dev)
        return trashInto(fromDir.get(), leaf, trash.get(), Paths::standardize(path).string(), trashedAs, homeTrash);

    // Another file system: its own Trash at the top, with the path relative to that top.
    const fs::path top = topDirOf(Paths::standardize(path), entry.st_dev);
    const Fd topFd = Fd::openDir(top);
    if (!topFd.valid()) return EXDEV;
    const std::string name = ".Trash-" + std::to_string(::getuid());
    const Fd topTrash = ensureDir(topFd.get(), name);
    struct stat st {};
    // Another user may have made a folder of this name beforehand, so it must belong to this user,
    // and it must lie on the entry's device for the rename to work. EXDEV tells the caller that no
    // Trash could be used on that file system.
    if (!topTrash.valid() || ::fstat(topTrash.get(), &st) != 0 || st.st_uid != ::getuid() || st.st_dev != entry.st_dev)
        return EXDEV;
    // Here the base is the top folder: /mnt/disk/a/b with the top /mnt/disk is recorded as "a/b",
    // which stays right when the disk is mounted elsewhere.
    const std::string relative = Paths::relativeToHome(Paths::standardize(path), top);
    return trashInto(fromDir.get(), leaf, topTrash.get(), relative, trashedAs, top / name);
}

// The "files" and "info" folders themselves stay; only their entries go. A Trash that is missing
// or is a link releases 0. An entry that could be removed only in part still adds what it
// released.
std::int64_t empty(const fs::path& trashFolder) {
    const fs::path standard = Paths::standardize(trashFolder);
    const Fd parent = Fd::openDir(standard.parent_path());
    if (!parent.valid()) return 0;
    const Fd trash = Fd::openDirNoFollow(parent.get(), Paths::lastComponent(standard));
    if (!trash.valid()) return 0;
    std::int64_t released = 0;
    for (const char* sub : {"files", "info"}) {
        const Fd dir = Fd::openDirNoFollow(trash.get(), sub);
        if (!dir.valid()) continue;
        std::vector<std::string> names;
        (void)Fd::listNames(dir.get(), names);
        for (const auto& n : names) released += SafeRemove::removeAt(dir.get(), n, standard / sub / n).released;
    }
    struct stat st {};
    // The order matters: the size counts only after unlinkat has succeeded, and only if the link
    // count read before it was 1, since another link would keep the blocks in use. st_blocks is in
    // units of 512 bytes, so 8 blocks are 4096 bytes.
    if (::fstatat(trash.get(), "directorysizes", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::unlinkat(trash.get(), "directorysizes", 0) == 0 && st.st_nlink == 1)
        released += static_cast<std::int64_t>(st.st_blocks) * 512;
    return released;
}

}  // namespace Trash
