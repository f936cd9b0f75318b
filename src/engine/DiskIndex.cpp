// The home index: one parallel walk of the home folder, summarised into prefix sums, plus the
// process-wide cache that lets every caller of one scan share that walk.
//
// Walk. What lies in the Trash is not indexed: the top-level ".Trash" and the platform's
// Trash folder of this home are skipped whole. Folders three levels deep (four below the six
// big ~/Library folders) are work units; files above them are single entries. The build's
// own threads (the calling thread is one of them) take tasks from one queue: first the home
// itself, then every folder of the levels above the units and every unit as those levels are
// listed, and folders handed over by walking threads. Whoever lists a level above the units
// records the single entries it meets and queues every folder it finds, in batches (by path,
// opened when taken: queued folders hold no descriptor), so a home of thousands of small top
// folders keeps the queue full and no thread sleeps waiting for the next one. A folder is walked
// depth first with directory descriptors: its whole listing is read with getdents64 into the
// thread's name buffer, d_type tells folders, files and links apart without a stat, one statx
// per regular file relative to the folder's descriptor, never following links, never entering
// another file system (st_dev of home). The levels are an explicit stack (FolderStack): only the
// deepest few stay open and a parent is reopened through ".." and checked against its recorded
// device and inode, so a chain of any depth is walked with a bounded number of descriptors per
// thread and no call frame per level. While a thread waits for work, walking threads hand it
// subfolders (open, at most one per waiting thread) and share out the entries of a large folder,
// so neither one huge unit nor one folder of a hundred thousand files leaves the other cores
// idle.
//
// Hard links. A file with more than one link adds its bytes once per build: the first path
// that meets it carries them (which one depends on thread timing), the others count 0 in the
// sums but keep their place in the big-file list. Only files whose link count is above 1 go
// into the shared set, so the common file pays one comparison.
//
// Sums. Every task (a unit, a level above the units, a handed-over folder or share) sums
// into its own part: a folder at depth 5 or less emits its own key once with the total
// walked below it, a file at depth 5 or less emits its own key, deeper files only add to
// their folder's running total, so the hot loop touches no map and builds no string (keys
// go into one buffer per part). A finished part is merged once into the sums of the thread
// that walked it, which only that thread touches: its keys are appended, unhashed into any
// map, to the thread's list for the key's shard of the index's map (PrefixSums), and its
// total goes to the keys of its root folder and above. When the queue has run dry, each
// thread fills whole shards from every thread's lists (keys that several parts hold are added
// up there), so the quarter of a million keys of a large home go into the index on all cores.
//
// Cache. One mutex, never destroyed (callers may still ask during exit), guards the published
// index and the "a build runs" flag. A caller that finds a build running waits on a condition
// variable and then looks again; the builder publishes, clears the flag and wakes everyone,
// also when its build failed.
#include "engine/DiskIndex.h"

#include "engine/LinkedFiles.h"
#include "platform/Fd.h"
#include "platform/FolderStack.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/Trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

constexpr int kTreeDepth = 5;
constexpr int kGrowthDepth = 4;
constexpr std::int64_t kGrowthMinAllocated = 1'000'000;
constexpr std::int64_t kBigFileSize = 5'000'000;
constexpr auto kGrowthWindow = std::chrono::seconds(86'400);
constexpr std::size_t kListBufferSize = 64 * 1024;

// The six ~/Library folders whose third level holds one big folder per application: their
// units start one level deeper so no single application becomes one huge unit.
bool isSplitLibraryFolder(std::string_view name) {
    static constexpr std::string_view names[] = {"Application Support", "Containers", "Group Containers",
                                                 "Mobile Documents", "Caches", "Developer"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// What the index reads of one entry.
struct Values {
    bool regular = false;
    bool directory = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t links = 1;
    std::int64_t allocated = 0;
    std::optional<std::int64_t> size;
    std::optional<Clock::time_point> modified;
};

bool readValues(int dirFd, const char* name, Values& v) {
    struct statx sx {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_NLINK | STATX_INO,
                &sx) != 0)
        return false;
    if ((sx.stx_mask & STATX_TYPE) == 0) return false;
    v.regular = S_ISREG(sx.stx_mode);
    v.directory = S_ISDIR(sx.stx_mode);
    v.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    v.inode = static_cast<ino_t>(sx.stx_ino);
    // Without a link count the file is taken as linked once: counted, as before.
    v.links = (sx.stx_mask & (STATX_NLINK | STATX_INO)) == (STATX_NLINK | STATX_INO) ? sx.stx_nlink : 1;
    v.allocated = (sx.stx_mask & STATX_BLOCKS) != 0 ? static_cast<std::int64_t>(sx.stx_blocks) * 512 : 0;
    v.size = (sx.stx_mask & STATX_SIZE) != 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(sx.stx_size))
                                             : std::nullopt;
    if ((sx.stx_mask & STATX_MTIME) != 0) {
        // Saturated: an archive or a broken tool may leave a file dated 2286 or 1901.
        v.modified = ReferenceDate::fromTimespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    } else {
        v.modified.reset();
    }
    return true;
}

// Opens the folder `name` below `dirFd` without following a link, and only when it lies on
// `device`.
Fd openFolder(int dirFd, const char* name, dev_t device) {
    Fd fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_dev != device) return Fd();
    return fd;
}

// Opens the home-relative folder `rel` below the open home folder, refusing links on the way
// (openat2 where the kernel has it, else component by component), and only on `device`.
Fd openBelow(int homeFd, const std::string& rel, dev_t device) {
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        open_how how {};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long r = ::syscall(SYS_openat2, homeFd, rel.c_str(), &how, sizeof how);
        if (r >= 0) {
            Fd fd(static_cast<int>(r));
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0 || st.st_dev != device) return Fd();
            return fd;
        }
        if (errno != ENOSYS && errno != EPERM) return Fd();
        noOpenat2.store(true, std::memory_order_relaxed);
    }
    Fd current(::fcntl(homeFd, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    while (current.valid() && start < rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        const std::string part = rel.substr(start, end - start);
        current = openFolder(current.get(), part.c_str(), device);
        start = end + 1;
    }
    return current;
}

// Calls `fn(name, d_type)` for every entry of the open folder except "." and "..", reading
// with getdents64 into `buffer`. A read error ends the listing.
template <typename Fn>
void listEntries(int dirFd, char* buffer, Fn&& fn) {
    for (;;) {
        const ssize_t n = ::getdents64(dirFd, buffer, kListBufferSize);
        if (n <= 0) return;
        for (ssize_t pos = 0; pos < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + pos);
            pos += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            fn(name, e->d_type);
        }
    }
}

int depthOf(std::string_view rel) {
    return rel.empty() ? 0 : static_cast<int>(std::count(rel.begin(), rel.end(), '/')) + 1;
}

// The first `k` components of `rel`.
std::string_view prefixOf(std::string_view rel, int k) {
    std::size_t pos = 0;
    for (int i = 0; i < k; ++i) {
        pos = rel.find('/', pos);
        if (pos == std::string_view::npos) return rel;
        if (i + 1 < k) ++pos;
    }
    return rel.substr(0, pos);
}

// The sums of one task, merged into the index once.
struct Part {
    std::string rootRel;  // the folder the task started in ("" for the home)
    std::int64_t rootTotal = 0;
    struct Sum {
        std::size_t offset;
        std::size_t length;
        std::int64_t bytes;
    };
    std::string keys;        // the tree keys of `tree`, one after another
    std::vector<Sum> tree;   // keys complete within the task; those of its root and above get rootTotal
    std::vector<std::pair<std::string, std::int64_t>> growth;  // one pair per qualifying file
    std::vector<DiskIndex::BigFile> bigFiles;
    std::int64_t files = 0;

    void addKey(std::string_view key, std::int64_t bytes) {
        tree.push_back(Sum{keys.size(), key.size(), bytes});
        keys.append(key);
    }
};

struct BuildContext {
    std::string home;  // without trailing "/"
    dev_t device = 0;
    Clock::time_point cutoff;
    std::string trashRel;  // the home's Trash folder, relative to home ("" when outside it)
    LinkedFiles* linked = nullptr;  // shared by the build's threads
};

// Records one regular file whose home-relative path is `rel` (depth `depth`, its folder the
// first `dirLength` characters) and returns the bytes it adds to the sums (0 for a further
// link to a file already counted). The caller adds them to the folders above.
std::int64_t recordFile(const BuildContext& ctx, const std::string& rel, std::size_t dirLength, int depth,
                        const Values& v, Part& part) {
    ++part.files;
    const std::int64_t counted = ctx.linked->firstMeeting(v.device, v.inode, v.links) ? v.allocated : 0;
    if (counted >= 1) {
        if (depth <= kTreeDepth) part.addKey(rel, counted);
        if (counted >= kGrowthMinAllocated && v.modified && *v.modified > ctx.cutoff) {
            const std::string_view key = depth == 1 ? std::string_view(rel)
                                                    : prefixOf(std::string_view(rel).substr(0, dirLength), kGrowthDepth);
            part.growth.emplace_back(std::string(key), counted);
        }
    }
    if (v.size && *v.size >= kBigFileSize) {
        DiskIndex::BigFile big;
        big.url = fs::path(ctx.home + "/" + rel);
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = rel.find('/', start);
            big.rel.emplace_back(rel.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        big.size = *v.size;
        big.allocated = v.allocated;
        big.modified = v.modified;
        part.bigFiles.push_back(std::move(big));
    }
    return counted;
}

// Whether the folders listed in `rel` (at `depth`) are units rather than listed further.
bool unitHere(std::string_view rel, int depth) {
    if (depth < 2) return false;
    if (depth > 2) return true;
    const auto slash = rel.find('/');
    return !(rel.substr(0, slash) == "Library" && isSplitLibraryFolder(rel.substr(slash + 1)));
}

// Appends the entries of the open folder to `names`, each as its d_type byte, its name and a
// NUL ("." and ".." left out), and returns how many. A read error ends the listing.
std::size_t readListing(int dirFd, char* buffer, std::vector<char>& names) {
    std::size_t count = 0;
    listEntries(dirFd, buffer, [&](const char* name, unsigned char type) {
        const std::size_t length = std::strlen(name);
        const std::size_t at = names.size();
        names.resize(at + length + 2);
        names[at] = static_cast<char>(type);
        std::memcpy(names.data() + at + 1, name, length + 1);
        ++count;
    });
    return count;
}

// One piece of work: a folder to walk whole (open, or by path for a queued unit), or a share
// of a large folder's entries.
struct Task {
    Fd fd;               // invalid: open `rel` below the home (a queued unit)
    std::string rel;
    bool inUnit = false;  // the folder lies in a unit (else it is above the units)
    std::vector<char> entries;  // a share of the folder's listing; empty: list the folder whole
};

class Walk {
public:
    Walk(const BuildContext& ctx, int homeFd, DiskIndex& index, int threads)
        : ctx_(ctx), homeFd_(homeFd), index_(index), threads_(threads) {}

    // Walks the home on `threads_` threads (this one included) and merges every part.
    void run() {
        tasks_.push_back(Task{Fd(::fcntl(homeFd_, F_DUPFD_CLOEXEC, 0)), std::string(), false, {}});
        sums_.resize(static_cast<std::size_t>(threads_));
        std::vector<std::thread> extra;
        for (int i = 1; i < threads_; ++i) {
            try {
                extra.emplace_back([this, i] { worker(sums_[static_cast<std::size_t>(i)]); });
            } catch (...) {
                // No thread (std::system_error) or no memory for one (std::bad_alloc): fewer
                // threads still finish the walk, and the termination count follows.
                std::lock_guard lock(queueMutex_);
                --threads_;
                queueChanged_.notify_all();
            }
        }
        worker(sums_[0]);
        for (auto& t : extra) t.join();
        if (failed_.load()) throw std::runtime_error("home index walk failed");
        assemble();
    }

    // Levels of a walk kept open per thread: the descriptor bound is about threads x this.
    static constexpr std::size_t kOpenLevels = 16;

private:
    // What one thread keeps between its tasks.
    struct Scratch {
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kListBufferSize);
        std::vector<char> names;  // the listings of the folders on the current path
        std::string rel;          // the path of the entry at hand
        struct Level {
            std::size_t begin;      // its listing in `names`
            std::size_t end;
            std::size_t next;
            std::size_t relLength;  // its own path's length in `rel`
            int depth;
            std::int64_t total;
        };
        std::vector<Level> levels;
        std::vector<Task> found;  // folders above the units not yet queued
    };

    // What one thread has merged of its parts; only that thread touches it until the walk
    // ends. Tree keys wait per shard of the index's map, unhashed into any map yet.
    struct KeyList {
        std::string keys;
        std::vector<Part::Sum> sums;
    };
    struct Sums {
        std::array<KeyList, PrefixSums::kShards> tree;
        std::unordered_map<std::string, std::int64_t> growth;
        std::vector<DiskIndex::BigFile> bigFiles;
        std::int64_t files = 0;

        void addKey(std::string_view key, std::int64_t bytes) {
            KeyList& list = tree[PrefixSums::shardOf(key)];
            list.sums.push_back(Part::Sum{list.keys.size(), key.size(), bytes});
            list.keys.append(key);
        }
    };

    void worker(Sums& sums) noexcept {
        try {
            Scratch scratch;
            while (std::optional<Task> task = take()) runTask(std::move(*task), scratch, sums);
        } catch (...) {
            // Out of memory: this thread leaves the walk, the others still end it, and the
            // build reports the failure.
            failed_.store(true);
            std::lock_guard lock(queueMutex_);
            --threads_;
            queueChanged_.notify_all();
            return;
        }
        // The walk is over: every thread has merged its last part (take() ends only when all
        // of them wait), so the shards of the index's map can be filled, each by one thread.
        try {
            for (std::size_t i; !failed_.load() && (i = nextShard_.fetch_add(1)) < PrefixSums::kShards;) fillShard(i);
        } catch (...) {
            failed_.store(true);
        }
    }

    // The next task; waits while other threads still walk (they may queue or hand over more).
    // None when every thread waits with nothing queued: the walk is over.
    std::optional<Task> take() {
        std::unique_lock lock(queueMutex_);
        ++waiting_;
        idle_.store(waiting_, std::memory_order_relaxed);
        for (;;) {
            if (!tasks_.empty()) {
                Task task = std::move(tasks_.back());
                tasks_.pop_back();
                --waiting_;
                idle_.store(waiting_, std::memory_order_relaxed);
                return task;
            }
            if (done_ || waiting_ >= threads_) {
                done_ = true;
                queueChanged_.notify_all();
                return std::nullopt;
            }
            queueChanged_.wait(lock);
        }
    }

    // Queues the folders found while listing a level above the units.
    void queueFolders(std::vector<Task>& found) {
        if (found.empty()) return;
        {
            std::lock_guard lock(queueMutex_);
            for (Task& t : found) tasks_.push_back(std::move(t));
        }
        if (found.size() == 1) queueChanged_.notify_one();
        else queueChanged_.notify_all();
        found.clear();
    }

    // Gives a task to a waiting thread when one waits with nothing queued for it.
    bool handOff(Task& task) {
        if (idle_.load(std::memory_order_relaxed) == 0) return false;
        std::lock_guard lock(queueMutex_);
        if (static_cast<int>(tasks_.size()) >= waiting_) return false;
        tasks_.push_back(std::move(task));
        queueChanged_.notify_one();
        return true;
    }

    // Hands shares of a large folder's listing (the level just read) to waiting threads,
    // each with its own descriptor of the folder; the level keeps the first share.
    void shareOut(int dirFd, Scratch::Level& level, std::size_t count, bool inUnit, Scratch& s) {
        const int idle = idle_.load(std::memory_order_relaxed);
        if (count < kShareFolderEntries || idle == 0) return;
        const std::size_t perShare = std::max(kShareEntries, count / static_cast<std::size_t>(idle + 1));
        // Share boundaries, walking the records from the start.
        std::vector<std::size_t> cuts;
        std::size_t pos = level.begin;
        for (std::size_t i = 0; pos < level.end; ++i) {
            if (i > 0 && i % perShare == 0 && count - i >= perShare / 2) cuts.push_back(pos);
            pos += std::strlen(s.names.data() + pos + 1) + 2;
        }
        while (!cuts.empty()) {
            const std::size_t cut = cuts.back();
            Task task{Fd(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0)), s.rel.substr(0, level.relLength), inUnit,
                      std::vector<char>(s.names.begin() + static_cast<std::ptrdiff_t>(cut),
                                        s.names.begin() + static_cast<std::ptrdiff_t>(level.end))};
            if (!task.fd.valid() || !handOff(task)) return;
            level.end = cut;
            cuts.pop_back();
        }
    }

    void runTask(Task task, Scratch& s, Sums& sums) {
        const Fd fd = task.fd.valid() ? std::move(task.fd) : openBelow(homeFd_, task.rel, ctx_.device);
        if (!fd.valid()) return;
        Part part;
        part.rootRel = std::move(task.rel);
        part.rootTotal = walk(fd.get(), task, part, s);
        merge(part, sums);
    }

    // Walks the open folder `top` (the task's) depth first; returns the allocated bytes of
    // the regular files below it that this task walked.
    std::int64_t walk(int top, Task& task, Part& part, Scratch& s) {
        FolderStack stack(top, kOpenLevels);
        s.rel = part.rootRel;
        s.levels.clear();
        s.names.clear();
        const bool share = task.entries.empty();
        std::size_t count = 0;
        if (share) count = readListing(top, s.buffer.get(), s.names);
        else s.names.swap(task.entries);
        s.levels.push_back(Scratch::Level{0, s.names.size(), 0, s.rel.size(), depthOf(s.rel), 0});
        if (share) shareOut(top, s.levels.back(), count, task.inUnit, s);
        Values values;
        for (;;) {
            Scratch::Level& level = s.levels.back();
            if (level.next == level.end) {
                if (s.levels.size() == 1) {
                    queueFolders(s.found);
                    return level.total;
                }
                if (stack.pop() != 0) return unwind(part, s);  // the tree moved under the walk
                endLevel(part, s);
                continue;
            }
            const char* record = s.names.data() + level.next;
            const auto type = static_cast<unsigned char>(record[0]);
            const char* name = record + 1;
            const std::size_t length = std::strlen(name);
            level.next += length + 2;
            if (level.depth == 0 && std::strcmp(name, ".Trash") == 0) continue;
            bool isDir = type == DT_DIR;
            bool known = false;
            if (type == DT_UNKNOWN) {
                if (!readValues(stack.current(), name, values)) continue;
                known = true;
                isDir = values.directory;
                if (!isDir && !values.regular) continue;
            } else if (type != DT_DIR && type != DT_REG) {
                continue;  // links, sockets, pipes, devices: never followed, never counted
            }
            s.rel.resize(level.relLength);
            if (!s.rel.empty()) s.rel.push_back('/');
            s.rel.append(name, length);
            if (!isDir) {
                if (!known && !readValues(stack.current(), name, values)) continue;
                if (!values.regular) continue;
                level.total += recordFile(ctx_, s.rel, level.relLength, level.depth + 1, values, part);
                continue;
            }
            if (s.rel == ctx_.trashRel) continue;
            if (!task.inUnit) {
                const bool unit = unitHere(std::string_view(s.rel).substr(0, level.relLength), level.depth);
                s.found.push_back(Task{Fd(), s.rel, unit, {}});
                if (s.found.size() >= 64) queueFolders(s.found);
                continue;
            }
            Fd child(::openat(stack.current(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            // An unreadable folder or one on another file system counts as empty.
            if (!child.valid() || ::fstat(child.get(), &st) != 0 || st.st_dev != ctx_.device) continue;
            if (idle_.load(std::memory_order_relaxed) > 0) {
                Task handed{std::move(child), s.rel, task.inUnit, {}};
                if (handOff(handed)) continue;
                child = std::move(handed.fd);
            }
            const Scratch::Level below{s.names.size(), 0, s.names.size(), s.rel.size(), level.depth + 1, 0};
            stack.push(std::move(child), st.st_dev, st.st_ino);
            const std::size_t entries = readListing(stack.current(), s.buffer.get(), s.names);
            s.levels.push_back(below);
            s.levels.back().end = s.names.size();
            shareOut(stack.current(), s.levels.back(), entries, task.inUnit, s);
        }
    }

    // Closes the deepest level: its key (at depth 5 or less) gets its total, which also goes
    // to the level above; its listing is dropped.
    static void endLevel(Part& part, Scratch& s) {
        const Scratch::Level done = s.levels.back();
        s.levels.pop_back();
        if (done.depth <= kTreeDepth && done.total > 0) part.addKey(std::string_view(s.rel).substr(0, done.relLength), done.total);
        s.levels.back().total += done.total;
        s.names.resize(done.begin);
    }

    // Ends a walk that cannot go back up: what was counted below stays counted.
    static std::int64_t unwind(Part& part, Scratch& s) {
        while (s.levels.size() > 1) endLevel(part, s);
        return s.levels.back().total;
    }

    // Merges one finished part into its thread's sums.
    static void merge(Part& part, Sums& sums) {
        for (const Part::Sum& sum : part.tree) sums.addKey(std::string_view(part.keys).substr(sum.offset, sum.length), sum.bytes);
        if (part.rootTotal > 0) {
            for (int k = 1; k <= std::min(depthOf(part.rootRel), kTreeDepth); ++k)
                sums.addKey(prefixOf(part.rootRel, k), part.rootTotal);
        }
        for (auto& [key, bytes] : part.growth) sums.growth[key] += bytes;
        sums.files += part.files;
        std::move(part.bigFiles.begin(), part.bigFiles.end(), std::back_inserter(sums.bigFiles));
    }

    // Fills shard `i` of the index's tree from every thread's keys of that shard, adding up
    // the keys several parts hold (the folders above a task's root), and frees those keys.
    void fillShard(std::size_t i) {
        PrefixSums::Map& map = index_.tree.shard(i);
        std::size_t entries = 0;
        for (const Sums& sums : sums_) entries += sums.tree[i].sums.size();
        map.reserve(entries);
        for (Sums& sums : sums_) {
            KeyList& list = sums.tree[i];
            for (const Part::Sum& sum : list.sums) {
                auto [it, inserted] = map.try_emplace(list.keys.substr(sum.offset, sum.length), sum.bytes);
                if (!inserted) it->second += sum.bytes;
            }
            list = KeyList();
        }
    }

    // After the threads have ended: the rest of the threads' sums into the index.
    void assemble() {
        for (Sums& sums : sums_) {
            index_.growth.merge(sums.growth);
            for (const auto& [key, bytes] : sums.growth) index_.growth[key] += bytes;
            index_.fileCount += sums.files;
            std::move(sums.bigFiles.begin(), sums.bigFiles.end(), std::back_inserter(index_.bigFiles));
        }
    }

    // A folder with at least this many entries is shared out to waiting threads, in shares of
    // at least kShareEntries.
    static constexpr std::size_t kShareFolderEntries = 4096;
    static constexpr std::size_t kShareEntries = 1024;

    const BuildContext& ctx_;
    const int homeFd_;
    DiskIndex& index_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::vector<Task> tasks_;
    int threads_;
    int waiting_ = 0;
    bool done_ = false;
    std::atomic<int> idle_{0};

    std::vector<Sums> sums_;  // one per thread
    std::atomic<bool> failed_{false};
    std::atomic<std::size_t> nextShard_{0};
};

int walkThreads() {
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw == 0 ? 4u : hw, 2u, 16u));
}

struct Cache {
    std::mutex mutex;
    std::condition_variable buildEnded;
    std::shared_ptr<const DiskIndex> cached;
    bool building = false;
    std::function<void()> hook;
};

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: a build may still finish during exit
    return *c;
}

std::shared_ptr<const DiskIndex> emptyIndex(const fs::path& home) {
    auto index = std::make_shared<DiskIndex>();
    index->home = home;
    index->builtAt = Clock::now();
    index->builtAtSteady = std::chrono::steady_clock::now();
    return index;
}

}  // namespace

std::shared_ptr<const DiskIndex> DiskIndex::build(const fs::path& homePath) {
    auto index = std::make_shared<DiskIndex>();
    index->home = Paths::standardize(homePath);
    index->builtAt = Clock::now();
    index->builtAtSteady = std::chrono::steady_clock::now();

    const Fd homeFd(::open(index->home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!homeFd.valid() || ::fstat(homeFd.get(), &st) != 0) return index;  // unreadable home: empty index

    BuildContext ctx;
    ctx.home = index->home.string();
    if (ctx.home == "/") ctx.home.clear();
    ctx.device = st.st_dev;
    ctx.cutoff = index->builtAt - kGrowthWindow;
    const fs::path trash = Trash::folder(index->home);
    if (Paths::isStrictlyUnder(trash, index->home)) ctx.trashRel = Paths::relativeToHome(trash, index->home);
    LinkedFiles linked;
    ctx.linked = &linked;

    Walk(ctx, homeFd.get(), *index, walkThreads()).run();
    return index;
}

std::shared_ptr<const DiskIndex> DiskIndex::shared(const fs::path& homePath, double maxAgeSeconds) {
    const fs::path home = Paths::standardize(homePath);
    Cache& c = cache();
    std::unique_lock lock(c.mutex);
    for (;;) {
        if (c.cached && c.cached->home == home) {
            const std::chrono::duration<double> age = std::chrono::steady_clock::now() - c.cached->builtAtSteady;
            if (age.count() < maxAgeSeconds) return c.cached;
        }
        if (!c.building) break;
        // Another caller builds: wait for it, then look again (its index may be too old for
        // this caller's limit, or its build may have failed).
        c.buildEnded.wait(lock, [&] { return !c.building; });
    }
    c.building = true;
    const std::function<void()> hook = c.hook;
    lock.unlock();

    std::shared_ptr<const DiskIndex> built;
    try {
        if (hook) hook();
        built = build(home);
    } catch (...) {
        built.reset();
    }

    lock.lock();
    if (built) c.cached = built;
    c.building = false;
    lock.unlock();
    c.buildEnded.notify_all();
    // A failed build publishes nothing; this caller still gets an answer (an empty index).
    return built ? built : emptyIndex(home);
}

void DiskIndex::invalidate() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.cached.reset();
}

void DiskIndex::setBuildHook(std::function<void()> hook) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.hook = std::move(hook);
}
