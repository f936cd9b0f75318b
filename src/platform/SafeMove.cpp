#include "platform/SafeMove.h"

#include "platform/Fd.h"
#include "platform/FolderStack.h"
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
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    dev_t device = 0;
    std::uint64_t mount = 0;
    bool hasMount = false;
    std::int64_t allocated = 0;  // bytes of its blocks
    bool lastLink = false;       // removing this name frees the blocks
    timespec times[2]{};  // access, modification
};

int entryOf(int dirFd, const char* name, int flags, Entry& e) {
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_MNT_ID |
                    STATX_BLOCKS | STATX_NLINK,
                &sx) != 0)
        return errno;
    e.mode = sx.stx_mode;
    e.inode = sx.stx_ino;
    e.size = sx.stx_size;
    e.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    e.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    e.mount = sx.stx_mnt_id;
    e.allocated = (sx.stx_mask & STATX_BLOCKS) != 0 ? static_cast<std::int64_t>(sx.stx_blocks) * 512 : 0;
    e.lastLink = (sx.stx_mask & STATX_NLINK) != 0 && sx.stx_nlink == 1;
    e.times[0] = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
    e.times[1] = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    return 0;
}

bool sameMount(const Entry& a, const Entry& b) {
    return a.device == b.device && !(a.hasMount && b.hasMount && a.mount != b.mount);
}

// What the copy took from the source, entry by entry: the source is later removed only where
// it still is exactly this. The entries of one folder lie side by side in name order;
// records[0] is the moved entry itself.
struct Record {
    std::string name;
    Entry entry;
    std::string linkTarget;
    std::size_t firstChild = 0;
    std::size_t childCount = 0;
};
using Manifest = std::vector<Record>;

// The same entry as recorded: kind and inode, and for files and links size and modification
// time too. (A folder's own time changes with its entries; those are compared one by one.)
bool unchanged(const Entry& now, const Entry& recorded) {
    if ((now.mode & S_IFMT) != (recorded.mode & S_IFMT) || now.inode != recorded.inode) return false;
    if (S_ISDIR(now.mode)) return true;
    return now.size == recorded.size && now.times[1].tv_sec == recorded.times[1].tv_sec &&
           now.times[1].tv_nsec == recorded.times[1].tv_nsec;
}

// The record of the child `name` of the folder record `folder`, or null.
const Record* childRecord(const Manifest& m, const Record& folder, const std::string& name) {
    const auto first = m.begin() + static_cast<std::ptrdiff_t>(folder.firstChild);
    const auto last = first + static_cast<std::ptrdiff_t>(folder.childCount);
    const auto it = std::lower_bound(first, last, name, [](const Record& r, const std::string& n) { return r.name < n; });
    return it != last && it->name == name ? &*it : nullptr;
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

// Copies what `in` holds to `out`. `sizeHint` (the size found before) bounds the buffer a copy
// by reading and writing needs: a move of many small files must not fill a megabyte each.
int copyData(int in, int out, std::uint64_t sizeHint) {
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
            buffer.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(sizeHint + 1, 4096, std::uint64_t{1} << 20)));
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

// Copies the file `name` of `fromDir` to the new name `toName` of `toDir` and records it as it
// was copied. A file written to while it is copied fails the move (EBUSY): its copy could
// hold a mix of old and new bytes.
int copyFile(int fromDir, const std::string& name, int toDir, const std::string& toName, Record& record) {
    // O_NONBLOCK: an entry swapped for a pipe must not block the open.
    const Fd in(::openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid()) return errno;
    Entry& e = record.entry;
    if (const int r = entryOf(in.get(), "", AT_EMPTY_PATH, e)) return r;
    if (!S_ISREG(e.mode)) return EIO;
    Fd out(::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) return errno;
    if (const int r = copyData(in.get(), out.get(), e.size)) return r;
    Entry after;
    if (const int r = entryOf(in.get(), "", AT_EMPTY_PATH, after)) return r;
    if (!unchanged(after, e)) return EBUSY;
    if (::fsync(out.get()) != 0) return errno;
    // Modes and times are kept where the destination can hold them (FAT cannot).
    (void)::fchmod(out.get(), e.mode & 07777);
    (void)::futimens(out.get(), e.times);
    if (::close(out.release()) != 0) return errno;
    return 0;
}

// Copies the entry `name` of `fromDir` to `toName` in `toDir` and records it. A folder is
// created empty and opened on both sides (`fromOpen`, `toOpen`); its entries are the caller's.
int copyOne(int fromDir, const std::string& name, const Entry& top, int toDir, const std::string& toName, Record& record,
            Fd& fromOpen, Fd& toOpen) {
    Entry& e = record.entry;
    if (const int r = entryOf(fromDir, name.c_str(), 0, e)) return r;
    if (S_ISREG(e.mode)) return copyFile(fromDir, name, toDir, toName, record);
    if (S_ISLNK(e.mode)) {
        if (const int r = readLink(fromDir, name.c_str(), e.size, record.linkTarget)) return r;
        if (::symlinkat(record.linkTarget.c_str(), toDir, toName.c_str()) != 0) return errno;
        (void)::utimensat(toDir, toName.c_str(), e.times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (!S_ISDIR(e.mode)) return EOPNOTSUPP;  // sockets, pipes, devices
    if (!sameMount(e, top)) return EBUSY;
    fromOpen = Fd::openDirNoFollow(fromDir, name);
    if (!fromOpen.valid()) return errno;
    Entry opened;
    if (const int r = entryOf(fromOpen.get(), "", AT_EMPTY_PATH, opened)) return r;
    if (opened.inode != e.inode || !sameMount(opened, top)) return EBUSY;  // swapped since
    if (::mkdirat(toDir, toName.c_str(), 0700) != 0) return errno;
    toOpen = Fd::openDirNoFollow(toDir, toName);
    if (!toOpen.valid()) return errno;
    return 0;
}

// Appends the records of the entries of the open folder `dir` as the children of m[folder].
int recordChildren(int dir, Manifest& m, std::size_t folder) {
    std::vector<std::string> names;
    if (const int r = Fd::listNames(dir, names)) return r;
    m[folder].firstChild = m.size();
    m[folder].childCount = names.size();
    for (auto& n : names) m.push_back(Record{std::move(n), {}, {}, 0, 0});
    return 0;
}

// Copies the entry `name` of `fromDir`, with everything below it, to the new name `toName` in
// `toDir`, filling `m`. `top` is the source's own entry: nothing on another mount below it is
// copied (the move fails instead). Folders are walked with an explicit stack and a bounded
// number of open descriptors on each side.
int copyTree(int fromDir, const std::string& name, const Entry& top, int toDir, const std::string& toName, Manifest& m) {
    m.assign(1, Record{name, {}, {}, 0, 0});
    Fd fromOpen;
    Fd toOpen;
    if (const int r = copyOne(fromDir, name, top, toDir, toName, m[0], fromOpen, toOpen)) return r;
    if (!S_ISDIR(m[0].entry.mode)) return 0;
    FolderStack from(fromDir);
    FolderStack to(toDir);
    struct Level {
        std::size_t record;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    const auto enter = [&](std::size_t record) {
        if (const int r = recordChildren(fromOpen.get(), m, record)) return r;
        if (const int r = from.push(std::move(fromOpen))) return r;
        if (const int r = to.push(std::move(toOpen))) return r;
        levels.push_back(Level{record, 0});
        return 0;
    };
    if (const int r = enter(0)) return r;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next < m[level.record].childCount) {
            const std::size_t child = m[level.record].firstChild + level.next++;
            const std::string& n = m[child].name;
            if (const int r = copyOne(from.current(), n, top, to.current(), n, m[child], fromOpen, toOpen)) return r;
            if (S_ISDIR(m[child].entry.mode))
                if (const int r = enter(child)) return r;
            continue;
        }
        // The folder is complete: its mode and times, then back up.
        const Entry& e = m[level.record].entry;
        (void)::fchmod(to.current(), e.mode & 07777);
        if (::fsync(to.current()) != 0 && errno != EINVAL) return errno;
        (void)::futimens(to.current(), e.times);
        levels.pop_back();
        if (const int r = from.pop()) return r;
        if (const int r = to.pop()) return r;
    }
    return 0;
}

// The copy `toName` in `toDir` holds what `m` recorded: same names, kinds, file sizes and
// link targets.
int verify(int toDir, const std::string& toName, const Manifest& m) {
    const auto check = [&](int dir, const std::string& name, const Record& record) {
        Entry e;
        if (const int r = entryOf(dir, name.c_str(), 0, e)) return r;
        if ((e.mode & S_IFMT) != (record.entry.mode & S_IFMT)) return EIO;
        if (S_ISREG(e.mode)) return e.size == record.entry.size ? 0 : EIO;
        if (S_ISLNK(e.mode)) {
            std::string target;
            if (const int r = readLink(dir, name.c_str(), e.size, target)) return r;
            return target == record.linkTarget ? 0 : EIO;
        }
        return 0;
    };
    // The names in a folder of the copy are those recorded, in the same (sorted) order.
    const auto sameNames = [&](int dir, const Record& folder) {
        std::vector<std::string> names;
        if (const int r = Fd::listNames(dir, names)) return r;
        if (names.size() != folder.childCount) return EIO;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] != m[folder.firstChild + i].name) return EIO;
        return 0;
    };
    if (const int r = check(toDir, toName, m[0])) return r;
    if (!S_ISDIR(m[0].entry.mode)) return 0;
    FolderStack to(toDir);
    struct Level {
        std::size_t record;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    const auto enter = [&](const std::string& name, std::size_t record) {
        Fd dir = Fd::openDirNoFollow(to.current(), name);
        if (!dir.valid()) return errno;
        if (const int r = sameNames(dir.get(), m[record])) return r;
        if (const int r = to.push(std::move(dir))) return r;
        levels.push_back(Level{record, 0});
        return 0;
    };
    if (const int r = enter(toName, 0)) return r;
    while (!levels.empty()) {
        Level& level = levels.back();
        const Record& folder = m[level.record];
        if (level.next == folder.childCount) {
            levels.pop_back();
            if (const int r = to.pop()) return r;
            continue;
        }
        const std::size_t child = folder.firstChild + level.next++;
        if (const int r = check(to.current(), m[child].name, m[child])) return r;
        if (S_ISDIR(m[child].entry.mode))
            if (const int r = enter(m[child].name, child)) return r;
    }
    return 0;
}

// Removes from the source what the copy recorded, and only where it is still what was copied:
// an entry that is new, or changed since (another kind, inode, size or modification time),
// stays, with the folders holding it, and the result is EBUSY. Returns 0 when all went.
// `released` grows by the blocks freed: files whose last link went, and removed folders.
int removeRecorded(int fromDir, const std::string& name, const Entry& top, const Manifest& m, std::int64_t& released) {
    int result = 0;
    const auto note = [&](int r) {
        if (result == 0) result = r;
    };
    Entry e;
    if (const int r = entryOf(fromDir, name.c_str(), 0, e)) return r;
    if (!unchanged(e, m[0].entry)) return EBUSY;
    if (!S_ISDIR(e.mode)) {
        if (::unlinkat(fromDir, name.c_str(), 0) != 0) return errno;
        if (e.lastLink) released += e.allocated;
        return 0;
    }

    FolderStack from(fromDir);
    struct Level {
        std::size_t record;
        std::vector<std::string> names;  // as listed now
        std::size_t next = 0;
        std::int64_t ownBytes = 0;
    };
    std::vector<Level> levels;
    // Enters the folder `n` of the current one, when it is the recorded one.
    const auto enter = [&](const std::string& n, std::size_t record) {
        Fd dir = Fd::openDirNoFollow(from.current(), n);
        if (!dir.valid()) return errno;
        Entry opened;
        if (const int r = entryOf(dir.get(), "", AT_EMPTY_PATH, opened)) return r;
        if (!unchanged(opened, m[record].entry) || !sameMount(opened, top)) return EBUSY;
        // A folder of ours its tool keeps read-only (the Go module cache) gets its owner's
        // permissions back, as any removal does.
        if ((opened.mode & S_IRWXU) != S_IRWXU) (void)::fchmod(dir.get(), (opened.mode & 07777) | S_IRWXU);
        Level level{record, {}, 0, opened.allocated};
        if (const int r = Fd::listNames(dir.get(), level.names)) return r;
        if (const int r = from.push(std::move(dir))) return r;
        levels.push_back(std::move(level));
        return 0;
    };
    if (const int r = enter(name, 0)) return r;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            const std::string& own = m[level.record].name;
            const std::int64_t ownBytes = level.ownBytes;
            levels.pop_back();
            if (const int r = from.pop()) return r;  // moved away under us: leave the rest
            // ENOTEMPTY: something below stayed, and was noted there.
            if (::unlinkat(from.current(), own.c_str(), AT_REMOVEDIR) == 0)
                released += ownBytes;
            else if (errno != ENOTEMPTY)
                note(errno);
            continue;
        }
        const std::string& n = level.names[level.next++];
        const Record* record = childRecord(m, m[level.record], n);
        if (record == nullptr) {
            note(EBUSY);  // new since the copy
            continue;
        }
        if (const int r = entryOf(from.current(), n.c_str(), 0, e)) {
            if (r != ENOENT) note(r);
            continue;
        }
        if (!unchanged(e, record->entry)) {
            note(EBUSY);
        } else if (!S_ISDIR(e.mode)) {
            if (::unlinkat(from.current(), n.c_str(), 0) == 0) {
                if (e.lastLink) released += e.allocated;
            } else if (errno != ENOENT) {
                note(errno);
            }
        } else if (const int r = enter(n, static_cast<std::size_t>(record - m.data()))) {
            note(r);
        }
    }
    return result;
}

int copyThenRemove(int fromDir, const std::string& name, int toDir, const std::string& toName, std::int64_t& released) {
    Entry top;
    if (const int r = entryOf(fromDir, name.c_str(), 0, top)) return r;
    if (::faccessat(toDir, toName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    std::string temp;
    do temp = ".orbelle-" + Uuid::random().text() + ".part";
    while (::faccessat(toDir, temp.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0);
    Manifest manifest;
    int r = copyTree(fromDir, name, top, toDir, temp, manifest);
    if (r == 0) r = verify(toDir, temp, manifest);
    if (r == 0) r = SafeMove::renameNoReplace(toDir, temp, toDir, toName);
    if (r != 0) {
        (void)SafeRemove::removeAt(toDir, temp, temp);
        return r;
    }
    (void)::fsync(toDir);
    return removeRecorded(fromDir, name, top, manifest, released);
}

int moveFrom(const std::filesystem::path& from, const std::filesystem::path& to, bool renameFirst,
             std::int64_t* released) {
    if (released != nullptr) *released = 0;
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
    std::int64_t freed = 0;
    const int r = copyThenRemove(fromDir.get(), leaf, toDir.get(), toName, freed);
    if (released != nullptr) *released = freed;
    return r;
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

int move(const std::filesystem::path& from, const std::filesystem::path& to, std::int64_t* released) {
    return moveFrom(from, to, true, released);
}

int moveByCopy(const std::filesystem::path& from, const std::filesystem::path& to, std::int64_t* released) {
    return moveFrom(from, to, false, released);
}

}  // namespace SafeMove
