/*
 * Reading opens the file first and then checks and reads that same descriptor, so a rename in
 * between cannot swap in another file. Replacing goes in a fixed order of write, flush, close and
 * rename, so the new content takes the file's name only once its bytes have been flushed.
 */
#include "platform/FileContents.h"

#include "platform/Directory.h"
#include "platform/Fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace FileContents {

namespace {

// write may accept fewer bytes than offered: if 4 of 10 are taken, the next round offers the other
// 6. An interrupted call is retried, and a result of 0 counts as failure so the loop cannot spin.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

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
        // Counts the bytes actually read, since files in /proc report size 0. `bytes` never
        // exceeds the limit, so the subtraction cannot wrap; with a limit of 4096, a file of
        // exactly 4096 bytes still passes.
        if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string temporaryPrefix(const std::filesystem::path& path) { return path.filename().string() + ".tmp-"; }

bool replace(const std::filesystem::path& path, std::string_view bytes) {
    std::string temp = (path.parent_path() / (temporaryPrefix(path) + "XXXXXX")).string();
    // mkostemp writes the chosen characters over the X's in `temp`, which the later rename and
    // unlink rely on.
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) return false;
    const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // The close is the last chance for a write error to show.
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; failing that, the new content is still in place.
    const Fd dir(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

}  // namespace FileContents
