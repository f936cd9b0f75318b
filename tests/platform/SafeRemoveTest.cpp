#include "platform/SafeRemove.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

TEST(SafeRemove, RemovesFilesFoldersAndHiddenEntries) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "f/.hidden/deep/x", 100);
    testfs::writeFile(dir / "f/y", 100);
    testfs::writeFile(dir / "file", 10);
    EXPECT_TRUE(SafeRemove::remove(dir / "f").ok());
    EXPECT_TRUE(SafeRemove::remove(dir / "file").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "f")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "file")));
    EXPECT_EQ(SafeRemove::remove(dir / "missing").error, ENOENT);
}

TEST(SafeRemove, SymbolicLinksAreRemovedAsLinksOnly) {
    testfs::TempDir dir;
    const auto target = testfs::writeFile(dir / "outside/keep/precious", 100);
    testfs::writeFile(dir / "build/obj", 100);
    fs::create_directory_symlink(dir / "outside", dir / "build/link");
    fs::create_directory_symlink(dir / "outside", dir / "toplink");
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    EXPECT_TRUE(SafeRemove::remove(dir / "build").ok());
    EXPECT_TRUE(SafeRemove::remove(dir / "toplink").ok());
    EXPECT_TRUE(SafeRemove::remove(dir / "dangling").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "build")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "toplink")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dangling")));
    EXPECT_EQ(testfs::readText(target), std::string(100, 'x'));
}

TEST(SafeRemove, ALinkInTheParentChainIsRefused) {
    testfs::TempDir dir;
    const auto target = testfs::writeFile(dir / "outside/data/file", 100);
    fs::create_directory_symlink(dir / "outside", dir / "swapped");
    const auto result = SafeRemove::remove(dir / "swapped/data");
    EXPECT_EQ(result.error, ELOOP);
    EXPECT_TRUE(fs::exists(target));
}

// A mount inside the folder, of another file system (a tmpfs: another device) or of the same
// one (a bind mount of a folder beside it: the same device, told apart only by its mount).
TEST(SafeRemove, MountPointsAreNeitherEnteredNorRemoved) {
    for (const bool bind : {false, true}) {
        SCOPED_TRACE(bind ? "bind mount of the same file system" : "tmpfs");
        testfs::TempDir dir;
        testfs::writeFile(dir / "build/obj/a.o", 100);
        const auto mounted = testfs::writeFile(dir / "kept/data", 100);
        std::optional<testfs::ScopedTmpfs> tmpfs;
        std::optional<testfs::ScopedBindMount> bound;
        if (bind) bound.emplace(dir / "kept", dir / "build/obj/mnt");
        else tmpfs.emplace(dir / "build/obj/mnt", 1 << 20);
        if (!(bind ? bound->mounted() : tmpfs->mounted())) GTEST_SKIP() << "mounting is not permitted here";
        if (!bind) testfs::writeFile(dir / "build/obj/mnt/data", 100);
        const fs::path inside = bind ? mounted : dir / "build/obj/mnt/data";

        const auto result = SafeRemove::remove(dir / "build");
        EXPECT_EQ(result.error, EBUSY);
        ASSERT_EQ(result.kept.size(), 1u);
        EXPECT_EQ(result.kept[0], dir / "build/obj/mnt");
        EXPECT_TRUE(fs::exists(inside));
        EXPECT_FALSE(fs::exists(dir / "build/obj/a.o"));
        // The mount point itself, asked for directly, is refused too.
        EXPECT_EQ(SafeRemove::remove(dir / "build/obj/mnt").error, EBUSY);
        EXPECT_TRUE(fs::exists(inside));
    }
}

namespace {

// Runs `body` in a child process that, even as root, is held to the permission bits (the
// capabilities that override them are dropped). Returns the child's exit status.
int withoutPermissionOverrides(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0) ::_exit(90);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
        if (::syscall(SYS_capset, &header, data) != 0) ::_exit(91);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SafeRemove, ReadOnlyTreeOfOursIsRemovedWhole) {
    // The shape of a Go module cache: read-only folders holding read-only files.
    testfs::TempDir dir;
    const fs::path mod = dir / "go/pkg/mod";
    testfs::writeFile(mod / "example.com/lib@v1.0.0/sub/lib.go", 100);
    testfs::writeFile(mod / "cache/download/example.com/lib/@v/v1.0.0.zip", 100);
    for (const fs::path& p : {mod / "example.com/lib@v1.0.0/sub/lib.go", mod / "cache/download/example.com/lib/@v/v1.0.0.zip"})
        ::chmod(p.c_str(), 0444);
    for (const fs::path& p : {mod / "example.com/lib@v1.0.0/sub", mod / "example.com/lib@v1.0.0", mod / "example.com",
                             mod / "cache/download/example.com/lib/@v"})
        ::chmod(p.c_str(), 0555);

    const int status = withoutPermissionOverrides([&] { return SafeRemove::remove(mod).ok() ? 0 : 1; });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod)));
    EXPECT_TRUE(fs::exists(dir / "go/pkg"));
}

// While a removal runs, another process keeps swapping the folders being removed for links to
// a folder outside and back. Whatever moment a swap lands, the removal never follows a link:
// the canary outside survives every round.
TEST(SafeRemove, FoldersSwappedForLinksDuringTheRemovalAreNeverFollowed) {
    testfs::TempDir dir;
    const auto canary = testfs::writeFile(dir / "outside/deep/canary", 10);
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 8; ++j)
                testfs::writeFile(dir / "build/sub" / std::to_string(i) / std::to_string(j) / "f", 1);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            for (int i = 0; !stop; i = (i + 1) % 16) {
                const fs::path folder = dir / "build/sub" / std::to_string(i);
                const fs::path aside = dir / ("aside-" + std::to_string(i));
                std::error_code ec;
                fs::rename(folder, aside, ec);
                if (ec) continue;
                fs::create_directory_symlink(dir / "outside", folder, ec);
                std::this_thread::yield();
                fs::remove(folder, ec);
                fs::rename(aside, folder, ec);
            }
        });
        (void)SafeRemove::remove(dir / "build");
        stop = true;
        swapper.join();
        ASSERT_TRUE(fs::exists(canary)) << "round " << round;
        fs::remove_all(dir / "build");  // links are removed as links
        for (int i = 0; i < 16; ++i) fs::remove_all(dir / ("aside-" + std::to_string(i)));
    }
}

namespace {
// What the hook does just before the removal opens the folder "sub" (after checking it).
std::function<void(int dirFd)> g_beforeOpeningSub;
void beforeOpen(int dirFd, const char* name) {
    if (std::string(name) == "sub" && g_beforeOpeningSub) {
        auto act = std::move(g_beforeOpeningSub);
        g_beforeOpeningSub = nullptr;  // once
        act(dirFd);
    }
}
struct ScopedBeforeOpen {
    explicit ScopedBeforeOpen(std::function<void(int)> act) {
        g_beforeOpeningSub = std::move(act);
        SafeRemove::setBeforeOpenHook(beforeOpen);
    }
    ~ScopedBeforeOpen() {
        SafeRemove::setBeforeOpenHook(nullptr);
        g_beforeOpeningSub = nullptr;
    }
};
}  // namespace

// The moment between checking a folder and opening it, made to happen every time: whatever
// is put under the folder's name then is never emptied.
TEST(SafeRemove, AFolderSwappedBetweenItsCheckAndItsOpeningIsLeftAlone) {
    struct Case {
        const char* name;
        // Swaps dir/build/sub for something else; returns the file that must survive.
        std::function<fs::path(const fs::path& dir)> swap;
        int error;
    };
    const Case cases[] = {
        {"a link to a folder outside (opened without following it)",
         [](const fs::path& dir) {
             fs::rename(dir / "build/sub", dir / "aside");
             fs::create_directory_symlink(dir / "outside", dir / "build/sub");
             return dir / "outside/deep/canary";
         },
         ELOOP},
        {"another real folder moved in under the name",
         [](const fs::path& dir) {
             fs::rename(dir / "build/sub", dir / "aside");
             fs::rename(dir / "outside", dir / "build/sub");
             return dir / "build/sub/deep/canary";
         },
         ESTALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfs::TempDir dir;
        testfs::writeFile(dir / "outside/deep/canary", 10);
        testfs::writeFile(dir / "build/sub/obj/a.o", 10);
        testfs::writeFile(dir / "build/other.o", 10);
        fs::path survivor;
        const ScopedBeforeOpen hook([&](int) { survivor = c.swap(dir.path()); });
        const auto result = SafeRemove::remove(dir / "build");
        EXPECT_EQ(result.error, c.error);
        ASSERT_FALSE(survivor.empty()) << "the hook never ran";
        EXPECT_EQ(testfs::readText(survivor), std::string(10, 'x'));
    }
}

// With limits, a removal takes only what was judged: the top entry must be the same object,
// and nothing below may have changed after the judged time, also while the removal runs.
TEST(SafeRemove, WithLimitsOnlyWhatWasJudgedGoes) {
    const auto limitsOf = [](const fs::path& top) {
        struct stat st {};
        EXPECT_EQ(::lstat(top.c_str(), &st), 0);
        std::int64_t newest = 0;
        const auto note = [&newest](const fs::path& p) {
            struct stat s {};
            ::lstat(p.c_str(), &s);
            const auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
            newest = std::max({newest, ns(s.st_mtim), ns(s.st_ctim)});
        };
        note(top);
        for (const auto& e : fs::recursive_directory_iterator(top)) note(e.path());
        return RemoveLimits{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), newest};
    };
    // A file written now that is sure to carry a later time than `limits` (the clock the
    // file system stamps with is coarse).
    const auto writeLater = [](const fs::path& p, const RemoveLimits& limits) {
        while (true) {
            testfs::writeFile(p, 10);
            struct stat s {};
            ::lstat(p.c_str(), &s);
            if (static_cast<std::int64_t>(s.st_ctim.tv_sec) * 1'000'000'000 + s.st_ctim.tv_nsec > limits.newestChange) return;
            fs::remove(p);
        }
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const RemoveLimits&)> act;  // before the removal
        bool duringRemoval;  // act just before "sub" is opened instead
        std::vector<const char*> survivors;
    };
    const Case cases[] = {
        {"unchanged: all goes", [](const fs::path&, const RemoveLimits&) {}, false, {}},
        {"a file added before the removal", [&](const fs::path& dir, const RemoveLimits& l) { writeLater(dir / "build/sub/new.txt", l); },
         false, {"build/sub/new.txt"}},
        {"a file added while the removal runs", [&](const fs::path& dir, const RemoveLimits& l) { writeLater(dir / "build/sub/new.txt", l); },
         true, {"build/sub/new.txt"}},
        {"the top folder replaced by another one",
         [](const fs::path& dir, const RemoveLimits&) {
             fs::rename(dir / "build", dir / "build-old");
             testfs::writeFile(dir / "build/yeni.txt", 10);
         },
         false, {"build/yeni.txt", "build-old/sub/obj/a.o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfs::TempDir dir;
        testfs::writeFile(dir / "build/sub/obj/a.o", 10);
        testfs::writeFile(dir / "build/other.o", 10);
        const RemoveLimits limits = limitsOf(dir / "build");
        std::optional<ScopedBeforeOpen> hook;
        if (c.duringRemoval) hook.emplace([&](int) { c.act(dir.path(), limits); });
        else c.act(dir.path(), limits);
        const auto result = SafeRemove::remove(dir / "build", &limits);
        EXPECT_EQ(result.changed, !c.survivors.empty());
        EXPECT_EQ(result.ok(), c.survivors.empty());
        for (const char* survivor : c.survivors) {
            EXPECT_TRUE(fs::exists(dir / survivor)) << survivor;
        }
        if (c.survivors.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "build")));
        }
    }
}
