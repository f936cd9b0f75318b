// The home index: one parallel walk of the home folder, summarised into prefix sums, plus the
// process-wide cache that lets every caller of one scan share that walk.
//
// Walk. What lies in the Trash is not indexed: the top-level ".Trash" and the platform's
// Trash folder of this home are skipped whole. The top three levels (four below the six big
// ~/Library folders) are listed first: the home by the calling thread, each top folder below it
// by one of the build's threads; folders at the unit depth become work units, files above them
// are recorded at once. Worker threads of the build's own (the calling thread is one of them) claim units
// through an atomic counter. A unit is walked depth first with directory descriptors: getdents64
// into a buffer per level, d_type to tell folders, files and links apart without a stat, one
// statx per regular file relative to its folder's descriptor, never following links, never
// entering another file system (st_dev of home). When units run out while others still walk,
// walking threads hand subfolders to the idle ones through a small queue, so one huge unit
// (a node_modules, a cache) does not leave seven cores idle.
//
// Hard links. A file with more than one link adds its bytes once per build: the first path
// that meets it carries them (which one depends on thread timing when the links lie in
// different units), the others count 0 in the sums but keep their place in the big-file list.
// Only files whose link count is above 1 go into the shared set, so the common file pays
// one comparison.
//
// Sums. A folder at depth 5 or less emits its own key once with its subtree total; a file at
// depth 5 or less emits its own key; deeper files only add to their folder's running total.
// So the hot loop touches no map. A unit adds its total to the keys above its root when it
// merges, once, under the build's merge lock; the final maps are assembled after the walk.
//
// Cache. One mutex, never destroyed (callers may still ask during exit), guards the published
// index and the "a build runs" flag. A caller that finds a build running waits on a condition
// variable and then looks again; the builder publishes, clears the flag and wakes everyone,
// also when its build failed.
#include "engine/DiskIndex.h"

#include "engine/LinkedFiles.h"
#include "engine/Parallel.h"
#include "platform/Fd.h"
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
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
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

using Pairs = std::vector<std::pair<std::string, std::int64_t>>;

// The sums of one unit (or of the single entries), merged into the index once.
struct Part {
    std::string rootRel;  // the unit's folder, or "" for the single entries
    std::int64_t rootTotal = 0;
    Pairs tree;    // keys complete within the unit; the keys above its root get rootTotal
    Pairs growth;  // one pair per qualifying file
    std::vector<DiskIndex::BigFile> bigFiles;
    std::int64_t files = 0;
};

struct BuildContext {
    std::string home;  // without trailing "/"
    dev_t device = 0;
    Clock::time_point cutoff;
    std::string trashRel;  // the home's Trash folder, relative to home ("" when outside it)
    LinkedFiles* linked = nullptr;  // shared by the build's threads
};

// Records one regular file lying in the folder `dirRel` (depth `dirDepth`) and returns the
// bytes it adds to the sums (0 for a further link to a file already counted). Its own tree key
// is emitted only at depth 5 or less; the caller adds the bytes to the folders above.
std::int64_t recordFile(const BuildContext& ctx, std::string_view dirRel, int dirDepth, const char* name,
                        const Values& v, Part& part) {
    ++part.files;
    const std::int64_t counted = ctx.linked->firstMeeting(v.device, v.inode, v.links) ? v.allocated : 0;
    const int depth = dirDepth + 1;
    const auto relOfFile = [&] {
        std::string rel;
        rel.reserve(dirRel.size() + 1 + std::strlen(name));
        if (!dirRel.empty()) rel.append(dirRel).push_back('/');
        rel.append(name);
        return rel;
    };
    if (counted >= 1) {
        if (depth <= kTreeDepth) part.tree.emplace_back(relOfFile(), counted);
        if (counted >= kGrowthMinAllocated && v.modified && *v.modified > ctx.cutoff) {
            std::string key = dirDepth == 0 ? std::string(name) : std::string(prefixOf(dirRel, kGrowthDepth));
            part.growth.emplace_back(std::move(key), counted);
        }
    }
    if (v.size && *v.size >= kBigFileSize) {
        DiskIndex::BigFile big;
        const std::string rel = relOfFile();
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

// A folder handed from a walking thread to an idle one, already open.
struct HandOff {
    Fd fd;
    std::string rel;
};

class Walk {
public:
    Walk(const BuildContext& ctx, int homeFd, std::vector<std::string> units, int threads)
        : ctx_(ctx), homeFd_(homeFd), units_(std::move(units)), threads_(threads) {}

    // Runs the units on `threads_` threads (this one included) and returns their parts.
    std::vector<Part> run() {
        std::vector<std::thread> extra;
        for (int i = 1; i < threads_; ++i) {
            try {
                extra.emplace_back([this] { worker(); });
            } catch (...) {
                // No thread (std::system_error) or no memory for one (std::bad_alloc): fewer
                // threads still finish the walk, and the termination count follows.
                std::lock_guard lock(queueMutex_);
                --threads_;
                queueChanged_.notify_all();
            }
        }
        worker();
        for (auto& t : extra) t.join();
        if (failed_.load()) throw std::runtime_error("home index walk failed");
        return std::move(parts_);
    }

private:
    struct Buffers {
        std::vector<std::unique_ptr<char[]>> levels;
        char* at(std::size_t level) {
            while (levels.size() <= level) levels.push_back(std::make_unique_for_overwrite<char[]>(kListBufferSize));
            return levels[level].get();
        }
    };

    void worker() noexcept {
        try {
            Buffers buffers;
            for (;;) {
                const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
                if (i < units_.size()) {
                    runUnit(openBelow(homeFd_, units_[i], ctx_.device), units_[i], buffers);
                    continue;
                }
                std::optional<HandOff> job = waitForHandOff();
                if (!job) return;
                runUnit(std::move(job->fd), std::move(job->rel), buffers);
            }
        } catch (...) {
            // Out of memory: this thread leaves the walk, the others still end it, and the
            // build reports the failure.
            failed_.store(true);
            std::lock_guard lock(queueMutex_);
            --threads_;
            queueChanged_.notify_all();
        }
    }

    // Waits until another thread hands over a folder, or until every thread waits with
    // nothing queued: then nobody can hand over anything more and the walk is over.
    std::optional<HandOff> waitForHandOff() {
        std::unique_lock lock(queueMutex_);
        ++waiting_;
        idle_.store(waiting_, std::memory_order_relaxed);
        for (;;) {
            if (!queue_.empty()) {
                HandOff job = std::move(queue_.back());
                queue_.pop_back();
                --waiting_;
                idle_.store(waiting_, std::memory_order_relaxed);
                return job;
            }
            if (done_ || waiting_ >= threads_) {
                done_ = true;
                queueChanged_.notify_all();
                return std::nullopt;
            }
            queueChanged_.wait(lock);
        }
    }

    // Gives the open folder to a waiting thread when one waits and has nothing queued yet.
    bool handOff(Fd& fd, const std::string& rel) {
        if (idle_.load(std::memory_order_relaxed) == 0) return false;
        std::lock_guard lock(queueMutex_);
        if (static_cast<int>(queue_.size()) >= waiting_) return false;
        queue_.push_back(HandOff{std::move(fd), rel});
        queueChanged_.notify_one();
        return true;
    }

    void runUnit(Fd fd, std::string rel, Buffers& buffers) {
        if (!fd.valid()) return;
        try {
            Part part;
            part.rootTotal = walkFolder(fd.release(), rel, depthOf(rel), 0, part, buffers);
            part.rootRel = std::move(rel);
            std::lock_guard lock(mergeMutex_);
            parts_.push_back(std::move(part));
        } catch (...) {
            failed_.store(true);
        }
    }

    // Walks the open folder `dirFd` (closing it) whose home-relative path is `rel` at depth
    // `depth`; returns the allocated bytes of the regular files below it that this thread
    // walked. `rel` is used as the path buffer and left as it was.
    std::int64_t walkFolder(int rawFd, std::string& rel, int depth, std::size_t level, Part& part,
                            Buffers& buffers) {
        const Fd dirFd(rawFd);
        std::int64_t total = 0;
        Values values;
        listEntries(dirFd.get(), buffers.at(level), [&](const char* name, unsigned char type) {
            bool isDir = type == DT_DIR;
            bool known = false;
            if (type == DT_UNKNOWN) {
                if (!readValues(dirFd.get(), name, values)) return;
                known = true;
                isDir = values.directory;
                if (!isDir && !values.regular) return;
            } else if (type != DT_DIR && type != DT_REG) {
                return;  // links, sockets, pipes, devices: never followed, never counted
            }
            if (!isDir) {
                if (!known && !readValues(dirFd.get(), name, values)) return;
                if (!values.regular) return;
                total += recordFile(ctx_, rel, depth, name, values, part);
                return;
            }
            const std::size_t oldSize = rel.size();
            if (!rel.empty()) rel.push_back('/');
            rel.append(name);
            if (rel != ctx_.trashRel) {
                Fd child = openFolder(dirFd.get(), name, ctx_.device);
                // An unreadable folder or one on another file system counts as empty.
                if (child.valid() && !handOff(child, rel))
                    total += walkFolder(child.release(), rel, depth + 1, level + 1, part, buffers);
            }
            rel.resize(oldSize);
        });
        if (depth >= 1 && depth <= kTreeDepth && total > 0) part.tree.emplace_back(rel, total);
        return total;
    }

    const BuildContext& ctx_;
    const int homeFd_;
    const std::vector<std::string> units_;
    std::atomic<std::size_t> next_{0};

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::vector<HandOff> queue_;
    int threads_;
    int waiting_ = 0;
    bool done_ = false;
    std::atomic<int> idle_{0};

    std::mutex mergeMutex_;  // the build's own merge lock
    std::vector<Part> parts_;
    std::atomic<bool> failed_{false};
};

int walkThreads() {
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw == 0 ? 4u : hw, 2u, 16u));
}

// Lists the levels above the units. Folders at the unit depth are returned; files (and
// anything else that does not open as a folder) are recorded into `singles` at once. The home
// folder is listed by the calling thread; below it, each top folder is listed by one of the
// build's threads, each into its own share, and the shares are joined in listing order, so the
// unit list is the same as a single-threaded listing's.
class Division {
public:
    Division(const BuildContext& ctx, Part& singles) : ctx_(ctx), singles_(singles) {}

    std::vector<std::string> run(int homeFd) {
        Share home;
        std::vector<std::string> tops;
        list(homeFd, "", 0, home, &tops);
        std::vector<Share> shares(tops.size());
        Parallel::forEach(tops.size(), static_cast<std::size_t>(walkThreads()), [&](std::size_t i) {
            const Fd child = openFolder(homeFd, tops[i].c_str(), ctx_.device);
            if (child.valid()) list(child.get(), tops[i], 1, shares[i], nullptr);
            shares[i].buffer.reset();  // thousands of top folders must not each keep 64 KiB
        });
        std::vector<std::string> units;
        join(home, units);
        for (Share& share : shares) join(share, units);
        return units;
    }

private:
    // What one thread found: single entries and units, in listing order.
    struct Share {
        Part singles;
        std::vector<std::string> units;
        std::unique_ptr<char[]> buffer;
    };

    // Lists `dirFd` (at `depth`, home-relative `rel`). Its folders become units, are listed in
    // turn, or, when `tops` is given (the home itself), are handed back for the threads.
    void list(int dirFd, const std::string& rel, int depth, Share& share, std::vector<std::string>* tops) {
        if (!share.buffer) share.buffer = std::make_unique_for_overwrite<char[]>(kListBufferSize);
        std::vector<std::string> names;
        listEntries(dirFd, share.buffer.get(), [&](const char* name, unsigned char) {
            if (depth == 0 && std::strcmp(name, ".Trash") == 0) return;
            names.emplace_back(name);
        });
        for (const auto& name : names) {
            Values v;
            if (!readValues(dirFd, name.c_str(), v)) continue;
            if (!v.directory) {
                if (v.regular) single(rel, depth, name.c_str(), v, share.singles);
                continue;
            }
            const std::string childRel = rel.empty() ? name : rel + "/" + name;
            if (childRel == ctx_.trashRel) continue;
            if (tops != nullptr) {
                tops->push_back(childRel);
                continue;
            }
            if (unitHere(rel, depth)) {
                share.units.push_back(childRel);
                continue;
            }
            const Fd child = openFolder(dirFd, name.c_str(), ctx_.device);
            if (child.valid()) list(child.get(), childRel, depth + 1, share, nullptr);
        }
    }

    // Whether the folders listed in `rel` (at `depth`) are units rather than listed further.
    static bool unitHere(const std::string& rel, int depth) {
        if (depth < 2) return false;
        if (depth > 2) return true;
        const auto slash = rel.find('/');
        return !(rel.substr(0, slash) == "Library" && isSplitLibraryFolder(std::string_view(rel).substr(slash + 1)));
    }

    void single(const std::string& dirRel, int dirDepth, const char* name, const Values& v, Part& singles) const {
        Part part;
        const std::int64_t counted = recordFile(ctx_, dirRel, dirDepth, name, v, part);
        // The single entry's folders above it are not walked by any unit: add to them here.
        if (counted >= 1) {
            for (int k = 1; k <= std::min(dirDepth, kTreeDepth); ++k)
                singles.tree.emplace_back(std::string(prefixOf(dirRel, k)), counted);
        }
        singles.files += part.files;
        for (auto& p : part.tree) singles.tree.push_back(std::move(p));
        for (auto& p : part.growth) singles.growth.push_back(std::move(p));
        for (auto& b : part.bigFiles) singles.bigFiles.push_back(std::move(b));
    }

    void join(Share& share, std::vector<std::string>& units) {
        singles_.files += share.singles.files;
        std::move(share.singles.tree.begin(), share.singles.tree.end(), std::back_inserter(singles_.tree));
        std::move(share.singles.growth.begin(), share.singles.growth.end(), std::back_inserter(singles_.growth));
        std::move(share.singles.bigFiles.begin(), share.singles.bigFiles.end(), std::back_inserter(singles_.bigFiles));
        std::move(share.units.begin(), share.units.end(), std::back_inserter(units));
    }

    const BuildContext& ctx_;
    Part& singles_;
};

void assemble(DiskIndex& index, Part& singles, std::vector<Part>& parts) {
    std::size_t keys = singles.tree.size();
    for (const auto& p : parts) keys += p.tree.size() + kTreeDepth;
    index.tree.reserve(keys);
    const auto add = [&](std::string&& key, std::int64_t bytes) {
        auto [it, inserted] = index.tree.try_emplace(std::move(key), bytes);
        if (!inserted) it->second += bytes;
    };
    for (auto& [key, bytes] : singles.tree) add(std::move(key), bytes);
    for (auto& [key, bytes] : singles.growth) index.growth[key] += bytes;
    index.fileCount += singles.files;
    index.bigFiles = std::move(singles.bigFiles);
    for (auto& part : parts) {
        for (auto& [key, bytes] : part.tree) add(std::move(key), bytes);
        if (part.rootTotal > 0) {
            const int rootDepth = depthOf(part.rootRel);
            for (int k = 1; k <= std::min(rootDepth - 1, kTreeDepth); ++k)
                add(std::string(prefixOf(part.rootRel, k)), part.rootTotal);
        }
        for (auto& [key, bytes] : part.growth) index.growth[key] += bytes;
        index.fileCount += part.files;
        std::move(part.bigFiles.begin(), part.bigFiles.end(), std::back_inserter(index.bigFiles));
    }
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

    Part singles;
    std::vector<std::string> units = Division(ctx, singles).run(homeFd.get());
    std::vector<Part> parts = Walk(ctx, homeFd.get(), std::move(units), walkThreads()).run();
    assemble(*index, singles, parts);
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
