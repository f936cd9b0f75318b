// Small file-system fixtures for tests: a fresh folder inside the sandbox's TMPDIR, and
// helpers to build fake homes (files of a given size, allocated or sparse, with a chosen
// modification time). Single-threaded use from the test body.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace testfs {

namespace fs = std::filesystem;

// A new, empty folder below $TMPDIR (the sandbox), removed with everything in it on
// destruction. The path is resolved (no symbolic links in it).
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "t");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& rel) const { return path_ / rel; }

private:
    fs::path path_;
};

// Creates the parent folders and a file holding `bytes` bytes of `fill` (written, so the
// blocks are allocated). Returns the path.
fs::path writeFile(const fs::path& path, std::uint64_t bytes = 1, char fill = 'x');
// Writes exactly `content`.
fs::path writeText(const fs::path& path, std::string_view content);
// A file of logical size `bytes` with no data blocks (a hole).
fs::path sparseFile(const fs::path& path, std::uint64_t bytes);
// A file whose blocks are reserved with posix_fallocate (allocated but not written).
fs::path allocatedFile(const fs::path& path, std::uint64_t bytes);
fs::path makeDir(const fs::path& path);
// Sets the modification (and access) time of `path` without following a symbolic link.
void setMTime(const fs::path& path, std::chrono::system_clock::time_point when);
// The same with a date in whole seconds since the Unix epoch, for dates the clock cannot
// hold (after 2262, before 1677).
void setMTimeSeconds(const fs::path& path, long long unixSeconds);
void setAgeDays(const fs::path& path, double days);
// Sets the modification time of `path` and of everything below it (links not followed).
void setTreeAgeDays(const fs::path& path, double days);
// Allocated size of one entry as the system reports it (st_blocks * 512), no link following.
std::int64_t allocated(const fs::path& path);
std::string readText(const fs::path& path);
bool runningAsRoot();

// Sets an environment variable (HOME, XDG_DATA_HOME, ...) until destroyed, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string saved_;
    bool hadValue_ = false;
};

// A small tmpfs mounted on `mountPoint` (created when missing) and unmounted on destruction,
// for tests that need a second file system or a full disk. mounted() is false where the
// process may not mount (tests then skip). Declare it after the TempDir that holds it.
class ScopedTmpfs {
public:
    ScopedTmpfs(const fs::path& mountPoint, std::uint64_t bytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// `source` bind-mounted on `mountPoint` (created when missing) until destroyed: the same files,
// on the same file system, reached by another path. mounted() is false where the process may
// not mount (tests then skip). Declare it after the TempDir that holds it.
class ScopedBindMount {
public:
    ScopedBindMount(const fs::path& source, const fs::path& mountPoint);
    ~ScopedBindMount();
    ScopedBindMount(const ScopedBindMount&) = delete;
    ScopedBindMount& operator=(const ScopedBindMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// Runs `body` in the process's current locale, then again in the Turkish one, where numbers
// take a decimal comma and "I" lower-cases to a dotless "ı" (each run traced by name). When
// tr_TR.UTF-8 is not installed it is compiled once per test run into the sandbox with
// localedef; when that fails too, the test fails.
void inEveryLocale(const std::function<void()>& body);

}  // namespace testfs
