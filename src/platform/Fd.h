// An owned file descriptor, and the few ways this product opens folders without following
// symbolic links. Everything that removes or moves files works relative to folder
// descriptors opened here, so a path component swapped for a link after it was judged is
// refused (ELOOP) instead of being followed. Plain value type; no shared state.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();

    // The folder `name` inside `dirFd`, refused (ELOOP or ENOTDIR in errno) when it is a
    // symbolic link or not a folder.
    static Fd openDirNoFollow(int dirFd, const std::string& name);
    // A folder by path, following links as the system does.
    static Fd openDir(const std::filesystem::path& path);
    // The folder holding `path`, walked component by component from "/" without following
    // any symbolic link; `leaf` receives the last component. `path` must be absolute, its
    // parent chain free of links (resolved), and its last component a real name (not "/",
    // "." or ".."). On failure the result is invalid and errno tells why.
    static Fd openParentNoFollow(const std::filesystem::path& path, std::string& leaf);

    // The entry names of the open folder `dirFd` ("." and ".." left out), sorted. Returns 0
    // or the errno of a failed listing (the names read so far are kept).
    static int listNames(int dirFd, std::vector<std::string>& names);

private:
    int fd_ = -1;
};
