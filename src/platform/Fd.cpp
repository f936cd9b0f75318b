/*
 * Owns descriptors and opens folders relative to ones already open. The parent walk repeats the
 * no-follow open, each new folder replacing the one before, so it holds at most two descriptors at
 * a time. A failed open comes back as an invalid object with the reason in errno, to be read
 * before another call changes it.
 */
#include "platform/Fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Assigning an object to itself would otherwise close the descriptor and then keep its dead
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Fd Fd::openDirNoFollow(int dirFd, const std::string& name) {
    Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ENOTDIR) {
        // The kernel answers ENOTDIR for a link when O_DIRECTORY is given; say what it was.
        struct stat st {};
        // fstatat may overwrite errno, so ENOTDIR is put back when the name is not a link.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
        else errno = ENOTDIR;
    }
    return fd;
}

Fd Fd::openDir(const std::filesystem::path& path) {
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Fd Fd::openParentNoFollow(const std::filesystem::path& path, std::string& leaf) {
    const std::string& text = path.native();
    if (text.empty() || text.front() != '/') {
        errno = EINVAL;
        return Fd();
    }
    std::vector<std::string> parts;
    size_t i = 1;
    // Empty pieces are dropped: "/a//b/" gives "a" and "b", so repeated and trailing slashes do no
    // harm.
    while (i <= text.size()) {
        size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) parts.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    if (parts.empty() || parts.back() == "." || parts.back() == "..") {
        errno = EINVAL;
        return Fd();
    }
    leaf = parts.back();
    parts.pop_back();
    Fd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& part : parts) {
        if (!dir.valid()) return dir;
        if (part == "." || part == "..") {
            errno = EINVAL;
            return Fd();
        }
        // The old folder stays open until the new one has been opened from it; the move assignment
        // then closes it.
        dir = openDirNoFollow(dir.get(), part);
    }
    return dir;
}

int Fd::listNames(int dirFd, std::vector<std::string>& names) {
    // closedir also closes the descriptor it was given, so a duplicate is used and the caller's
    // `dirFd` stays open.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        const int e = errno;
        if (copy >= 0) ::close(copy);
        return e;
    }
    ::rewinddir(dir);  // the copy shares its position with `dirFd`
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        names.emplace_back(n);
    }
    const int e = errno;
    ::closedir(dir);
    // Sorts the whole vector, including names the caller had in it before.
    std::sort(names.begin(), names.end());
    return e;
}
