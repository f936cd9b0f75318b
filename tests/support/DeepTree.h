// Fixtures for trees deeper than a process may hold descriptors for: a chain of folders far
// longer than PATH_MAX, built and removed through descriptors, and a lowered descriptor
// limit. Single-threaded use from the test body.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testfs {

// A chain of `depth` folders named "d" below `base`, built and removed through descriptors
// and renames only: its full path is far longer than PATH_MAX.
class FolderChain {
public:
    FolderChain(const std::filesystem::path& base, int depth, std::vector<int> filesAt) : base_(base) {
        int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; level <= depth && fd >= 0; ++level) {
            ::mkdirat(fd, "d", 0755);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (std::find(filesAt.begin(), filesAt.end(), level) != filesAt.end()) {
                const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                const std::string data(5000, 'x');
                if (::write(file, data.data(), data.size()) != static_cast<ssize_t>(data.size())) ADD_FAILURE();
                struct stat st {};
                ::fstat(file, &st);
                fileBytes_ += static_cast<std::int64_t>(st.st_blocks) * 512;
                ::close(file);
            }
        }
        if (fd >= 0) ::close(fd);
    }
    ~FolderChain() {
        // Lift the top folder's child beside it, remove the emptied top, repeat.
        std::filesystem::path top = base_ / "d";
        for (int i = 0;; ++i) {
            ::unlink((top / "f").c_str());
            const std::filesystem::path lifted = base_ / ("lifted" + std::to_string(i % 2));
            const bool more = ::rename((top / "d").c_str(), lifted.c_str()) == 0;
            ::rmdir(top.c_str());
            if (!more) break;
            top = lifted;
        }
    }
    std::int64_t fileBytes() const { return fileBytes_; }

private:
    std::filesystem::path base_;
    std::int64_t fileBytes_ = 0;
};

// Lowers the soft descriptor limit until destroyed.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

}  // namespace testfs
