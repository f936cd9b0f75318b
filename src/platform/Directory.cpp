#include "platform/Directory.h"

#include <dirent.h>
#include <cerrno>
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

// Returns false when the walk was stopped.
bool walkFd(int fd, const std::filesystem::path& path, dev_t device,
            const std::function<Step(const std::filesystem::path&, const struct stat&)>& visit) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return true;
    }
    bool keepGoing = true;
    while (keepGoing) {
        const dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        if (isDots(e->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::filesystem::path child = path / e->d_name;
        const Step step = visit(child, st);
        if (step == Step::stop) {
            keepGoing = false;
            break;
        }
        if (step == Step::next && S_ISDIR(st.st_mode) && st.st_dev == device) {
            const int cfd = openQuietly(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (cfd >= 0) keepGoing = walkFd(cfd, child, device, visit);
        }
    }
    ::closedir(dir);
    return keepGoing;
}

}  // namespace

std::optional<std::vector<Entry>> list(const std::filesystem::path& dir) {
    const int fd = openQuietly(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return std::nullopt;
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
    const int fd = openQuietly(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return;
    walkFd(fd, root, st.st_dev, visit);
}

}  // namespace Directory
