// Scanner's small shared operations: folder sizes and the running-build probe.
#include "engine/Scanner.h"

#include "engine/Shell.h"
#include "platform/Directory.h"
#include "platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t allocatedOf(const struct stat& st) { return static_cast<std::int64_t>(st.st_blocks) * 512; }

// Sums the allocated sizes below the open folder `dirFd` (which it closes). Entries are
// examined without following links; folders on another device are not entered.
std::int64_t sumBelow(int dirFd, dev_t device) {
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    std::int64_t total = 0;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != device) continue;
            const int child = Directory::openQuietly(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) total += sumBelow(child, device);
        } else {
            total += allocatedOf(st);
        }
    }
    ::closedir(dir);
    return total;
}

}  // namespace

std::int64_t Scanner::dirSize(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return allocatedOf(st);
    const int fd = Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return 0;
    return sumBelow(fd, st.st_dev);
}

bool Scanner::isBuildRunning() {
    const std::string clang = Shell::run("/usr/bin/pgrep", {"-x", "clang"}, 60);
    const std::string xcodebuild = Shell::run("/usr/bin/pgrep", {"-l", "xcodebuild"}, 60);
    return !Text::trim(clang + xcodebuild).empty();
}
