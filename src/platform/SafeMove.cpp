#include "platform/SafeMove.h"

#include "platform/Fd.h"
#include "platform/Paths.h"
#include "platform/SafeRemove.h"
#include "platform/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

struct Entry {
    mode_t mode = 0;
    std::uint64_t size = 0;
    dev_t device = 0;
    std::uint64_t mount = 0;
    bool hasMount = false;
    timespec times[2]{};  // access, modification
};

int entryOf(int dirFd, const char* name, int flags, Entry& e) {
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_MNT_ID, &sx) != 0)
        return errno;
    e.mode = sx.stx_mode;
    e.size = sx.stx_size;
    e.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    e.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    e.mount = sx.stx_mnt_id;
    e.times[0] = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
    e.times[1] = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    return 0;
}

bool sameMount(const Entry& a, const Entry& b) {
    return a.device == b.device && !(a.hasMount && b.hasMount && a.mount != b.mount);
}

int readLink(int dirFd, const char* name, std::uint64_t sizeHint, std::string& target) {
    std::vector<char> buffer(static_cast<size_t>(std::max<std::uint64_t>(sizeHint, 255)) + 1);
    while (true) {
        const ssize_t n = ::readlinkat(dirFd, name, buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int copyData(int in, int out) {
    bool plain = false;
    std::vector<char> buffer;
    while (true) {
        if (!plain) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            plain = true;
            buffer.resize(std::size_t{1} << 20);
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

// Copies the entry `name` of `fromDir` to the new name `toName` in `toDir`. `top` is the
// source's own entry: nothing on another mount below it is copied (the move fails instead).
int copyEntry(int fromDir, const std::string& name, const Entry& top, int toDir, const std::string& toName) {
    Entry e;
    if (const int r = entryOf(fromDir, name.c_str(), 0, e)) return r;
    if (S_ISREG(e.mode)) {
        // O_NONBLOCK: an entry swapped for a pipe must not block the open.
        const Fd in(::openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!in.valid()) return errno;
        struct stat opened {};
        if (::fstat(in.get(), &opened) != 0) return errno;
        if (!S_ISREG(opened.st_mode)) return EIO;
        Fd out(::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid()) return errno;
        if (const int r = copyData(in.get(), out.get())) return r;
        if (::fsync(out.get()) != 0) return errno;
        // Modes and times are kept where the destination can hold them (FAT cannot).
        (void)::fchmod(out.get(), e.mode & 07777);
        (void)::futimens(out.get(), e.times);
        if (::close(out.release()) != 0) return errno;
        return 0;
    }
    if (S_ISLNK(e.mode)) {
        std::string target;
        if (const int r = readLink(fromDir, name.c_str(), e.size, target)) return r;
        if (::symlinkat(target.c_str(), toDir, toName.c_str()) != 0) return errno;
        (void)::utimensat(toDir, toName.c_str(), e.times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (!S_ISDIR(e.mode)) return EOPNOTSUPP;  // sockets, pipes, devices
    if (!sameMount(e, top)) return EBUSY;
    const Fd from = Fd::openDirNoFollow(fromDir, name);
    if (!from.valid()) return errno;
    if (::mkdirat(toDir, toName.c_str(), 0700) != 0) return errno;
    const Fd to = Fd::openDirNoFollow(toDir, toName);
    if (!to.valid()) return errno;
    std::vector<std::string> names;
    if (const int r = Fd::listNames(from.get(), names)) return r;
    for (const auto& child : names)
        if (const int r = copyEntry(from.get(), child, top, to.get(), child)) return r;
    (void)::fchmod(to.get(), e.mode & 07777);
    if (::fsync(to.get()) != 0 && errno != EINVAL) return errno;
    (void)::futimens(to.get(), e.times);
    return 0;
}

// The copy holds the same tree as the source: same names, kinds, file sizes, link targets.
int verify(int fromDir, const std::string& name, int toDir, const std::string& toName) {
    Entry a;
    Entry b;
    if (const int r = entryOf(fromDir, name.c_str(), 0, a)) return r;
    if (const int r = entryOf(toDir, toName.c_str(), 0, b)) return r;
    if ((a.mode & S_IFMT) != (b.mode & S_IFMT)) return EIO;
    if (S_ISREG(a.mode)) return a.size == b.size ? 0 : EIO;
    if (S_ISLNK(a.mode)) {
        std::string ta;
        std::string tb;
        if (const int r = readLink(fromDir, name.c_str(), a.size, ta)) return r;
        if (const int r = readLink(toDir, toName.c_str(), b.size, tb)) return r;
        return ta == tb ? 0 : EIO;
    }
    const Fd from = Fd::openDirNoFollow(fromDir, name);
    const Fd to = Fd::openDirNoFollow(toDir, toName);
    if (!from.valid() || !to.valid()) return errno;
    std::vector<std::string> na;
    std::vector<std::string> nb;
    if (const int r = Fd::listNames(from.get(), na)) return r;
    if (const int r = Fd::listNames(to.get(), nb)) return r;
    if (na != nb) return EIO;
    for (const auto& child : na)
        if (const int r = verify(from.get(), child, to.get(), child)) return r;
    return 0;
}

int copyThenRemove(int fromDir, const std::string& name, const std::filesystem::path& from, int toDir,
                   const std::string& toName) {
    Entry top;
    if (const int r = entryOf(fromDir, name.c_str(), 0, top)) return r;
    if (::faccessat(toDir, toName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    std::string temp;
    do temp = ".orbelle-" + Uuid::random().text() + ".part";
    while (::faccessat(toDir, temp.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0);
    int r = copyEntry(fromDir, name, top, toDir, temp);
    if (r == 0) r = verify(fromDir, name, toDir, temp);
    if (r == 0) r = SafeMove::renameNoReplace(toDir, temp, toDir, toName);
    if (r != 0) {
        (void)SafeRemove::removeAt(toDir, temp, temp);
        return r;
    }
    (void)::fsync(toDir);
    return SafeRemove::removeAt(fromDir, name, from).error;
}

int moveFrom(const std::filesystem::path& from, const std::filesystem::path& to, bool renameFirst) {
    std::string leaf;
    const Fd fromDir = Fd::openParentNoFollow(from, leaf);
    if (!fromDir.valid()) return errno;
    const std::filesystem::path target = Paths::standardize(to);
    const Fd toDir = Fd::openDir(target.parent_path());
    if (!toDir.valid()) return errno;
    const std::string toName = Paths::lastComponent(target);
    if (renameFirst) {
        const int r = SafeMove::renameNoReplace(fromDir.get(), leaf, toDir.get(), toName);
        if (r != EXDEV) return r;
    }
    return copyThenRemove(fromDir.get(), leaf, from, toDir.get(), toName);
}

}  // namespace

namespace SafeMove {

int renameNoReplace(int fromDir, const std::string& fromName, int toDir, const std::string& toName) {
    if (::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::fstatat(fromDir, fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromDir, fromName.c_str(), toDir, toName.c_str(), 0) == 0) {
            (void)::unlinkat(fromDir, fromName.c_str(), 0);
            return 0;
        }
        if (errno == EEXIST || errno == EXDEV) return errno;
    }
    if (::faccessat(toDir, toName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (::renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) != 0) return errno;
    return 0;
}

int move(const std::filesystem::path& from, const std::filesystem::path& to) { return moveFrom(from, to, true); }

int moveByCopy(const std::filesystem::path& from, const std::filesystem::path& to) { return moveFrom(from, to, false); }

}  // namespace SafeMove
