// Trees far deeper than the descriptor limit: every walk, removal and move must get through
// them without one descriptor (or one call frame) per level. A node_modules holding a chain of
// 20 000 folders crashed the removal half-way, and walks under a 1 024-descriptor limit
// silently skipped everything below the limit's depth.
#include "platform/Directory.h"
#include "platform/SafeMove.h"
#include "platform/SafeRemove.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Lowers this process's soft descriptor limit for the test's duration.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

// `levels` nested folders named "d" below `top`, the deepest holding the file "leaf" of
// `leafBytes` bytes. Built through descriptors: the full path is far beyond PATH_MAX.
void makeChain(const fs::path& top, int levels, std::size_t leafBytes) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << i;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0) << i;
        fd = next;
    }
    const int file = ::openat(fd, "leaf", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ::close(fd);
    ASSERT_GE(file, 0);
    const std::string bytes(leafBytes, 'x');
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
}

// Depth of the chain below `top` and the size of its leaf, counted through descriptors.
std::pair<int, off_t> measureChain(const fs::path& top) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    while (fd >= 0) {
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) break;
        ::close(fd);
        fd = next;
        ++depth;
    }
    struct stat st {};
    const off_t size = ::fstatat(fd, "leaf", &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_size : -1;
    ::close(fd);
    return {depth, size};
}

}  // namespace

TEST(DeepTrees, ChainFarBelowTheDescriptorLimitIsRemovedWhole) {
    testfs::TempDir dir;
    const fs::path top = testfs::makeDir(dir / "node_modules");
    makeChain(top, 25'000, 10);
    ScopedDescriptorLimit limit(1024);
    const RemoveOutcome out = SafeRemove::remove(top);
    EXPECT_TRUE(out.ok()) << out.error;
    EXPECT_TRUE(out.kept.empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
}

TEST(DeepTrees, WalkReachesTheBottomOfAChainDeeperThanTheDescriptorLimit) {
    testfs::TempDir dir;
    makeChain(dir.path(), 3'000, 7);
    ScopedDescriptorLimit limit(1024);
    int folders = 0;
    off_t leafSize = -1;
    std::size_t leafPathLength = 0;
    Directory::walk(dir.path(), [&](const fs::path& p, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) ++folders;
        if (p.filename() == "leaf") {
            leafSize = st.st_size;
            leafPathLength = p.native().size();
        }
        return Directory::Step::next;
    });
    EXPECT_EQ(folders, 3'000);
    EXPECT_EQ(leafSize, 7);
    EXPECT_EQ(leafPathLength, dir.path().native().size() + 3'000 * 2 + 5);
    ASSERT_TRUE(SafeRemove::remove(dir / "d").ok());
}

TEST(DeepTrees, ChainDeeperThanTheDescriptorLimitIsMovedByCopy) {
    testfs::TempDir dir;
    const fs::path from = testfs::makeDir(dir / "home/Proje");
    testfs::makeDir(dir / "archive");
    makeChain(from, 3'000, 9);
    ScopedDescriptorLimit limit(1024);
    ASSERT_EQ(SafeMove::moveByCopy(from, dir / "archive/Proje"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
    EXPECT_EQ(measureChain(dir / "archive/Proje"), std::make_pair(3'000, off_t{9}));
    ASSERT_TRUE(SafeRemove::remove(dir / "archive/Proje").ok());
}
