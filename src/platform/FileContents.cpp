#include "platform/FileContents.h"

#include "platform/Directory.h"
#include "platform/Fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace FileContents {

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes) {
    const Fd fd(Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return bytes;
        if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace FileContents
