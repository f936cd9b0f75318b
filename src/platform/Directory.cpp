#include "platform/Directory.h"

#include "platform/Fd.h"
#include "platform/FolderStack.h"
#include "platform/ScopedUnlistable.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace Directory {

int openQuietly(int dirFd, const char* name, int flags) {
    const int fd = ::openat(dirFd, name, flags | O_CLOEXEC | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::openat(dirFd, name, flags | O_CLOEXEC);
}

namespace {

Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return Kind::file;
    if (S_ISDIR(mode)) return Kind::directory;
    if (S_ISLNK(mode)) return Kind::symlink;
    return Kind::other;
}

bool isDots(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

// The names of an open folder in the order the file system lists them ("." and ".." left
// out); the descriptor is taken and closed.
std::vector<std::string> namesOf(int fd) {
    std::vector<std::string> names;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir))
        if (!isDots(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// The folders a test made unlistable; read only while `active` is non-zero, so listings
// outside such tests cost one relaxed load.
struct Unlistable {
    std::atomic<int> active{0};
    std::mutex mutex;
    std::vector<std::pair<dev_t, ino_t>> folders;
};

Unlistable& unlistable() {
    static auto* u = new Unlistable;  // never destroyed: listings may run during exit
    return *u;
}

bool madeUnlistable(int fd) {
    Unlistable& u = unlistable();
    if (u.active.load(std::memory_order_acquire) == 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    std::lock_guard lock(u.mutex);
    return std::find(u.folders.begin(), u.folders.end(), std::pair{st.st_dev, st.st_ino}) != u.folders.end();
}

}  // namespace

ScopedUnlistable::ScopedUnlistable(const std::vector<std::filesystem::path>& folders) {
    Unlistable& u = unlistable();
    std::lock_guard lock(u.mutex);
    for (const auto& folder : folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) continue;
        added_.emplace_back(st.st_dev, st.st_ino);
        u.folders.emplace_back(st.st_dev, st.st_ino);
    }
    u.active.fetch_add(1, std::memory_order_release);
}

ScopedUnlistable::~ScopedUnlistable() {
    Unlistable& u = unlistable();
    std::lock_guard lock(u.mutex);
    for (const auto& id : added_) {
        const auto it = std::find(u.folders.begin(), u.folders.end(), id);
        if (it != u.folders.end()) u.folders.erase(it);
    }
    u.active.fetch_sub(1, std::memory_order_release);
}

std::optional<std::vector<Entry>> list(const std::filesystem::path& dir) {
    const int fd = openQuietly(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return std::nullopt;
    if (madeUnlistable(fd)) {
        ::close(fd);
        errno = EACCES;
        return std::nullopt;
    }
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<Entry> out;
    while (const dirent* e = ::readdir(d)) {
        if (isDots(e->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        out.push_back(Entry{e->d_name, kindOf(st.st_mode)});
    }
    ::closedir(d);
    return out;
}

std::vector<Entry> entries(const std::filesystem::path& dir) { return list(dir).value_or(std::vector<Entry>{}); }

void walk(const std::filesystem::path& root,
          const std::function<Step(const std::filesystem::path&, const struct stat&)>& visit) {
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const Fd top(openQuietly(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (!top.valid()) return;
    const dev_t device = st.st_dev;
    // Each folder's names are read whole before its first entry is visited, so only the
    // folder stack's few descriptors are open, however deep the tree. One path text grows and
    // shrinks with the walk.
    struct Level {
        std::vector<std::string> names;
        std::size_t next = 0;
        std::size_t pathLength = 0;  // the folder's own path text, without the "/" after it
    };
    FolderStack stack(top.get());
    std::vector<Level> levels;
    levels.push_back(Level{namesOf(::fcntl(top.get(), F_DUPFD_CLOEXEC, 0)), 0, root.native().size()});
    std::string path = root.native();
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            if (!levels.empty() && stack.pop() != 0) return;  // the tree moved under the walk
            continue;
        }
        const std::string& name = level.names[level.next++];
        path.resize(level.pathLength);
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        if (::fstatat(stack.current(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const Step step = visit(std::filesystem::path(path), st);
        if (step == Step::stop) return;
        if (step != Step::next || !S_ISDIR(st.st_mode) || st.st_dev != device) continue;
        Fd child(openQuietly(stack.current(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (!child.valid()) continue;
        std::vector<std::string> names = namesOf(::fcntl(child.get(), F_DUPFD_CLOEXEC, 0));
        if (stack.push(std::move(child)) != 0) continue;
        levels.push_back(Level{std::move(names), 0, path.size()});
    }
}

}  // namespace Directory
