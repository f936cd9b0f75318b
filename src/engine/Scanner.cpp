// Scanner's small shared operations: folder sizes and the running-build probe.
//
// Folder sizes walk with an explicit stack, never one call per level, and keep at most
// kOpenFolders descriptors open however deep the tree goes: a folder that falls out of that
// window is closed and reopened on the way back up through its child's "..", checked against
// the device and inode recorded when it was first opened (a folder moved meanwhile ends the
// walk: what was counted so far is returned). Each folder is listed whole when it is entered,
// its files counted at once and only the names of its subfolders kept, so a closed folder
// needs no reading position. A file with several hard links counts once per measurement. A
// walk may also end at the first entry changed since a given time (idleFolderSize), so a
// folder in use costs only the part walked before it shows. The same walk notes the newest
// change (modification or status change) at or below the path, and, while a scan records
// (ScanStamps), each measured path's stamp goes to that recording: the check before removal
// compares against it without a second walk at scan time.
// Stateless apart from the recording of the calling thread; any thread.
#include "engine/Scanner.h"

#include "engine/LinkedFiles.h"
#include "engine/ScanStamps.h"
#include "platform/Directory.h"
#include "platform/Fd.h"
#include "platform/FileContents.h"
#include "platform/ProcFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t kOpenFolders = 32;
constexpr std::size_t kListBufferSize = 32 * 1024;

std::int64_t allocatedOf(const struct stat& st) { return static_cast<std::int64_t>(st.st_blocks) * 512; }

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

// The later of the entry's modification and status change: a file written, renamed into
// place, relinked or given other permissions all move one of them.
std::int64_t changeOf(const struct stat& st) { return std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)); }

PathStamp stampOf(const struct stat& st, std::int64_t newest) {
    return PathStamp{.device = static_cast<std::uint64_t>(st.st_dev),
                     .inode = static_cast<std::uint64_t>(st.st_ino),
                     .type = static_cast<std::uint32_t>(st.st_mode & S_IFMT),
                     .newestChange = newest};
}

// What one walk learns about a folder; callers take the parts they need.
struct WalkResult {
    std::int64_t bytes = 0;         // allocated bytes below the folder
    std::int64_t newestChange = 0;  // the newest change of the folder and of every entry below
};

class SizeWalk {
public:
    // `changedSince`: end the walk at the first entry modified at or after this time (in
    // seconds since the epoch), and report it through changed(). `changedAfter`: the same for
    // the first entry changed (modified or status changed) after this time, in nanoseconds.
    SizeWalk(dev_t device, LinkedFiles& linked, std::optional<std::int64_t> changedSince = std::nullopt,
             std::optional<std::int64_t> changedAfter = std::nullopt)
        : device_(device), linked_(linked), changedSince_(changedSince), changedAfter_(changedAfter) {}

    // The walk of the open folder `root` (whose values are `st`).
    WalkResult run(Fd root, const struct stat& st) {
        // The folder's own modification time is its caller's to judge against `changedSince`.
        note(st, false);
        if (changed_) return result_;
        enter(std::move(root), st);
        while (!stack_.empty() && !changed_) {
            Frame& top = stack_.back();
            if (top.folders.empty()) {
                if (!leave()) {
                    cutShort_ = true;
                    break;
                }
                continue;
            }
            const std::string name = std::move(top.folders.back());
            top.folders.pop_back();
            Fd child(Directory::openQuietly(top.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
            struct stat cst {};
            // Entered only when it is still a folder on the same file system once open.
            if (!child.valid() || ::fstat(child.get(), &cst) != 0 || cst.st_dev != device_) continue;
            if (stack_.size() >= kOpenFolders) stack_[stack_.size() - kOpenFolders].fd = Fd();
            enter(std::move(child), cst);
        }
        return result_;
    }

    // Whether the walk ended at an entry changed since the given time.
    bool changed() const { return changed_; }
    // Whether a folder moved away under the walk and ended it early.
    bool cutShort() const { return cutShort_; }

private:
    struct Frame {
        Fd fd;  // invalid while the folder lies outside the window of open folders
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<std::string> folders;  // subfolders not entered yet
    };

    void enter(Fd fd, const struct stat& st) {
        Frame frame{.fd = std::move(fd), .device = st.st_dev, .inode = st.st_ino, .folders = {}};
        for (;;) {
            const ssize_t n = ::getdents64(frame.fd.get(), buffer_.get(), kListBufferSize);
            if (n <= 0) break;
            for (ssize_t pos = 0; pos < n;) {
                const auto* e = reinterpret_cast<const struct dirent64*>(buffer_.get() + pos);
                pos += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                struct stat est {};
                if (::fstatat(frame.fd.get(), name, &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
                note(est, true);
                if (changed_) return;
                if (S_ISDIR(est.st_mode)) {
                    if (est.st_dev == device_) frame.folders.emplace_back(name);
                } else if (linked_.firstMeeting(est.st_dev, est.st_ino, est.st_nlink)) {
                    result_.bytes += allocatedOf(est);
                }
            }
        }
        stack_.push_back(std::move(frame));
    }

    void note(const struct stat& st, bool below) {
        const std::int64_t change = changeOf(st);
        result_.newestChange = std::max(result_.newestChange, change);
        if ((below && changedSince_ && st.st_mtim.tv_sec >= *changedSince_) || (changedAfter_ && change > *changedAfter_))
            changed_ = true;
    }

    // Pops the finished top folder; reopens the new top through ".." when it had been closed.
    bool leave() {
        Fd child = std::move(stack_.back().fd);
        stack_.pop_back();
        if (stack_.empty() || stack_.back().fd.valid()) return true;
        Frame& parent = stack_.back();
        Fd reopened(Directory::openQuietly(child.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        struct stat st {};
        if (!reopened.valid() || ::fstat(reopened.get(), &st) != 0 || st.st_dev != parent.device ||
            st.st_ino != parent.inode)
            return false;
        parent.fd = std::move(reopened);
        return true;
    }

    const dev_t device_;
    LinkedFiles& linked_;
    const std::optional<std::int64_t> changedSince_;
    const std::optional<std::int64_t> changedAfter_;
    bool changed_ = false;
    bool cutShort_ = false;
    std::vector<Frame> stack_;
    WalkResult result_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kListBufferSize);
};

// Measures `path` (a file, or a folder with everything below it) and gives its stamp to the
// scan recording of this thread, if any.
Scanner::Measurement measure(const fs::path& path, LinkedFiles& linked) {
    Scanner::Measurement m;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return m;
    if (!S_ISDIR(st.st_mode)) {
        m.bytes = linked.firstMeeting(st.st_dev, st.st_ino, st.st_nlink) ? allocatedOf(st) : 0;
        m.stamp = stampOf(st, changeOf(st));
    } else {
        Fd fd(Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        struct stat opened {};
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0) return m;
        const WalkResult walked = SizeWalk(opened.st_dev, linked).run(std::move(fd), opened);
        m.bytes = walked.bytes;
        // A folder swapped between the lstat and the open is stamped as the one walked.
        m.stamp = stampOf(opened, walked.newestChange);
    }
    ScanStamps::noteMeasured(path, *m.stamp);
    return m;
}

}  // namespace

std::int64_t Scanner::dirSize(const fs::path& path) { return measure(path).bytes; }

std::int64_t Scanner::dirSize(const std::vector<fs::path>& paths) { return measure(paths).bytes; }

Scanner::Measurement Scanner::measure(const fs::path& path) {
    LinkedFiles linked;
    return ::measure(path, linked);
}

Scanner::Measurement Scanner::measure(const std::vector<fs::path>& paths) {
    LinkedFiles linked;
    Measurement total;
    for (const fs::path& path : paths) total.bytes += ::measure(path, linked).bytes;
    return total;
}

bool Scanner::unchangedSince(const fs::path& path, const PathStamp& stamp) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (stampOf(st, 0).device != stamp.device || st.st_ino != stamp.inode ||
        (st.st_mode & S_IFMT) != stamp.type || changeOf(st) > stamp.newestChange)
        return false;
    if (!S_ISDIR(st.st_mode)) return true;
    Fd fd(Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return false;
    LinkedFiles linked;
    SizeWalk walk(opened.st_dev, linked, std::nullopt, stamp.newestChange);
    (void)walk.run(std::move(fd), opened);
    return !walk.changed() && !walk.cutShort();
}

std::optional<std::int64_t> Scanner::idleFolderSize(const fs::path& path, std::int64_t since) {
    Fd fd(Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0) return std::nullopt;
    LinkedFiles linked;
    SizeWalk walk(opened.st_dev, linked, since);
    const WalkResult walked = walk.run(std::move(fd), opened);
    if (walk.changed()) return std::nullopt;
    ScanStamps::noteMeasured(path, stampOf(opened, walked.newestChange));
    return walked.bytes;
}

const std::vector<std::string>& Scanner::compilerProcessNames() {
    // What a build's compiler is called while it runs: clang on both systems; GCC's front ends
    // (the gcc and g++ drivers only wait for them), rustc, javac, Swift's front end and Go's
    // compiler, whose process is called just "compile". tests/smoke/desktop_smoke.sh keeps a
    // copy of this list (a test compares the two).
    static const std::vector<std::string> names = {"clang", "cc1",   "cc1plus",        "cc1obj",
                                                   "rustc", "javac", "swift-frontend", "compile"};
    return names;
}

bool Scanner::isBuildProcessName(std::string_view name) {
    const auto& names = compilerProcessNames();
    return std::find(names.begin(), names.end(), name) != names.end() || name.find("xcodebuild") != std::string_view::npos;
}

std::vector<pid_t> Scanner::runningBuilds() {
    // The kernel's process names, as `pgrep -x clang` and `pgrep xcodebuild` match them, read
    // here directly: pgrep processes cost a scan 50 ms or more before any job may start.
    std::vector<pid_t> builds;
    for (const pid_t pid : ProcFs::listPids()) {
        const auto comm = FileContents::read("/proc/" + std::to_string(pid) + "/comm", 256);
        if (!comm) continue;  // gone meanwhile
        if (isBuildProcessName(ProcFs::commName(*comm))) builds.push_back(pid);
    }
    return builds;
}

bool Scanner::isBuildRunning() { return !runningBuilds().empty(); }
