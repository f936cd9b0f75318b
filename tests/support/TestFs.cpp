/*
 * Builds and tears down what file-system tests stand on: temporary folders, files of chosen size
 * and age, and scoped changes to environment, mounts and locale. The folders lie below TMPDIR,
 * which must be set before the first TempDir is made. File helpers throw when a file can't be
 * created or filled, while the mount classes record failure for the caller to ask about. Scoped
 * objects undo their change on destruction, so nested ones must go in reverse order, as local
 * variables do.
 */
#include "TestFs.h"

#include "platform/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testfs {

namespace {

// Throws rather than falling back to /tmp, which would let a test write outside the sandbox.
fs::path sandboxTemp() {
    const char* t = std::getenv("TMPDIR");
    if (t == nullptr || *t == '\0') throw std::runtime_error("TMPDIR is not set by the test main");
    return fs::path(t);
}

// Empties an existing file. The caller owns the descriptor and must close it.
int openForWrite(const fs::path& path) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
    return fd;
}

// Switches LC_ALL to Turkish for its lifetime; active() is false when that is not possible.
class ScopedTurkishLocale {
public:
    ScopedTurkishLocale();
    ~ScopedTurkishLocale();
    ScopedTurkishLocale(const ScopedTurkishLocale&) = delete;
    ScopedTurkishLocale& operator=(const ScopedTurkishLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

ScopedTurkishLocale::ScopedTurkishLocale() {
    constexpr const char* name = "tr_TR.UTF-8";
    // Copied at once, because later setlocale calls may overwrite the string it returns.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, name) == nullptr) {
        // Reached only when the locale isn't installed. The static makes the slow build run once
        // per process, and LOCPATH stays set so that later scopes find the result. The outcome of
        // localedef isn't looked at here: the second setlocale decides.
        static const bool compiled = [name] {
            const fs::path dir = sandboxTemp() / "locales";
            fs::create_directories(dir);
            Process::run("/usr/bin/localedef", {"-i", "tr_TR", "-f", "UTF-8", (dir / name).string()}, 120);
            ::setenv("LOCPATH", dir.c_str(), 1);
            return true;
        }();
        (void)compiled;
        if (std::setlocale(LC_ALL, name) == nullptr) return;
    }
    active_ = true;
}

ScopedTurkishLocale::~ScopedTurkishLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

}  // namespace

TempDir::TempDir(std::string_view prefix) {
    std::string pattern = (sandboxTemp() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    // Resolved after creation, since canonical() needs an existing path. Tests can then compare it
    // with resolved paths even if TMPDIR contains a link.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Tests may take away folder permissions. They are restored before the iterator enters the
        // folder, and links are left alone because the change would reach their target.
        if (!it->is_symlink(ec) && it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

fs::path writeFile(const fs::path& path, std::uint64_t bytes, char fill) {
    const int fd = openForWrite(path);
    std::vector<char> chunk(1 << 16, fill);
    std::uint64_t left = bytes;
    while (left > 0) {
        // Writes in chunks of 65536 bytes: 100000 bytes take one full chunk and one of 34464. Zero
        // bytes leave an empty file.
        const size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        const ssize_t w = ::write(fd, chunk.data(), n);
        if (w <= 0) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category(), "write " + path.string());
        }
        // Subtracts what was really written, as write() may take less than it was offered.
        left -= static_cast<std::uint64_t>(w);
    }
    ::close(fd);
    return path;
}

fs::path writeText(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Catches a failed open too, since writing to an unopened stream sets its error state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

fs::path sparseFile(const fs::path& path, std::uint64_t bytes) {
    const int fd = openForWrite(path);
    const int rc = ::ftruncate(fd, static_cast<off_t>(bytes));
    ::close(fd);
    if (rc != 0) throw std::system_error(errno, std::generic_category(), "ftruncate");
    return path;
}

fs::path allocatedFile(const fs::path& path, std::uint64_t bytes) {
    const int fd = openForWrite(path);
    // posix_fallocate rejects a length of zero, so an empty file skips the call.
    const int rc = bytes > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) : 0;
    ::close(fd);
    // The error is the return value here; posix_fallocate doesn't report through errno.
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_fallocate");
    return path;
}

fs::path makeDir(const fs::path& path) {
    fs::create_directories(path);
    return path;
}

void setMTimeSeconds(const fs::path& path, long long unixSeconds) {
    timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(unixSeconds);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    if (::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::system_error(errno, std::generic_category(), "utimensat " + path.string());
}

void setMTime(const fs::path& path, std::chrono::system_clock::time_point when) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(ns / 1000000000);
    ts[0].tv_nsec = static_cast<long>(ns % 1000000000);
    // Division rounds toward zero, but utimensat wants nanoseconds from 0 to 999999999. For 1.5 s
    // before the epoch, -1 s and -500000000 ns become -2 s and 500000000 ns.
    if (ts[0].tv_nsec < 0) {
        ts[0].tv_nsec += 1000000000;
        ts[0].tv_sec -= 1;
    }
    ts[1] = ts[0];
    if (::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::system_error(errno, std::generic_category(), "utimensat " + path.string());
}

void setAgeDays(const fs::path& path, double days) {
    const auto age = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(days * 86400.0));
    setMTime(path, std::chrono::system_clock::now() - age);
}

// Call this once the tree is complete: adding or removing an entry later gives its folder a new
// modification time. A link to a folder is treated as a single entry, so its target keeps its
// time.
void setTreeAgeDays(const fs::path& path, double days) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        for (const auto& entry : fs::directory_iterator(path, ec)) setTreeAgeDays(entry.path(), days);
    }
    setAgeDays(path, days);
}

// st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are 4096
// bytes. A missing path gives 0, like a file without blocks.
std::int64_t allocated(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// A file that can't be opened gives an empty string, just as an empty file does.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool runningAsRoot() { return ::geteuid() == 0; }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Remembers whether the variable existed, so that an empty value is restored as empty and an
    // unset one is unset again.
    if (const char* old = std::getenv(name)) {
        hadValue_ = true;
        saved_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (hadValue_) ::setenv(name_.c_str(), saved_.c_str(), 1);
    else ::unsetenv(name_.c_str());
}

ScopedTmpfs::ScopedTmpfs(const fs::path& mountPoint, std::uint64_t bytes) : path_(mountPoint) {
    fs::create_directories(path_);
    // A size of 0 would mean no limit to tmpfs, so a full-disk test needs a positive one.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
    // Detaching works even while a file on the mount is still open, so the folder that holds it
    // can be removed afterwards.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

ScopedBindMount::ScopedBindMount(const fs::path& source, const fs::path& mountPoint) : path_(mountPoint) {
    fs::create_directories(path_);
    mounted_ = ::mount(source.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

ScopedBindMount::~ScopedBindMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

// `body` runs twice in one test, so it must not trip over what its first run left behind. The
// inner block ends the first trace before the second run starts.
void inEveryLocale(const std::function<void()>& body) {
    {
        SCOPED_TRACE("locale " + std::string(std::setlocale(LC_ALL, nullptr)));
        body();
    }
    const ScopedTurkishLocale turkish;
    if (!turkish.active()) {
        ADD_FAILURE() << "no Turkish locale: neither installed nor buildable with localedef";
        return;
    }
    // Proves that the locale really took effect; with a decimal point the second run would test
    // nothing new.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    SCOPED_TRACE("locale tr_TR.UTF-8");
    body();
}

}  // namespace testfs
