// The duplicate search: large files of identical content, the copies that matter kept in each
// group (one an editing project uses or the protection rules refuse, else one inside a project,
// else the shortest path) and the others offered for the Trash. Candidates narrow in stages,
// each cheaper than the next, and each stage reads only what it needs:
//   1. equal logical size (no reads; from the home index, or a walk of other bases);
//   2. one stored content per group: hard links to one file, and reflink clones whose extents
//      all lie at the same disk addresses, are one content under two names, never duplicates
//      of each other: removing one frees nothing (a stat, and for files whose every extent is
//      shared, their extent lists; no reads);
//   3. for files above 2 MiB, a hash of the first and last 64 KiB (files of at most 2 MiB
//      skip it: the comparison below reads them once, whole);
//   4. only for groups larger than the comparison keeps open at once, a hash of the whole
//      content, so the comparison meets one content per group;
//   5. a byte-by-byte comparison of the whole content (SameContent), which alone proves two
//      files equal: no hash, sampled or not, ever groups files on its own. It stops reading a
//      file at its first differing 128 KiB and keeps a bounded number of files open. Files
//      above 64 MiB are compared in ranges of about 32 MiB on all threads at once.
// A file that vanishes, changes (another inode or size) or cannot be read whole at any stage
// is left out; only what is proven identical is ever offered. Each item names the copies that
// stay as they were compared (KeptCopy): the cleaner removes the others only while one of
// them is still that file.
//
// Threads: the call blocks its caller. Stages 3 to 5 run on threads of their own, one per core
// (the index walk has ended by then), over a shared work list (Parallel::forEach); each work
// item writes only its own result slot, so the results need no lock, and the threads are
// joined before the next stage reads them.
#include "engine/Scanner.h"

#include "engine/CandidateFiles.h"
#include "engine/DiskIndex.h"
#include "engine/FileHash.h"
#include "engine/Parallel.h"
#include "engine/SafetyGuard.h"
#include "engine/SameContent.h"
#include "platform/Extents.h"
#include "platform/FolderResolver.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

constexpr std::array<std::string_view, 9> excludedNames{
    "node_modules", ".git", "Pods", "build", ".Trash", "Library", "DerivedData", ".cache", "Caches"};

// Two open files per comparison thread at most: threads x SameContent::maxOpenFiles
// descriptors stay far below the usual limit.
constexpr unsigned maxThreads = 8;

// Files of more than twice this many bytes are compared in ranges of about this size, in
// parallel.
constexpr std::int64_t kComparedRange = 32 * FileHash::mebibyte;

// The partial hash's sample at each end of a file: enough to tell apart nearly all files of
// one size, at a small part of the cost of hashing a mebibyte at each end (the byte
// comparison proves equality in any case).
constexpr std::int64_t kPartialSample = 64 * 1024;

using SameContent::File;
using SameContent::OpenFile;

// Files of one size that are still candidates, in discovery order.
struct Group {
    std::int64_t size = 0;
    std::vector<File> files;
};

// Runs work(0..count-1) on one thread per core, at most `maxThreads` (the caller's and helpers
// of its own), and waits for them.
void forEachInParallel(size_t count, const std::function<void(size_t)>& work) {
    const unsigned cores = std::thread::hardware_concurrency();
    Parallel::forEach(count, std::clamp(cores == 0 ? 4u : cores, 1u, maxThreads), work);
}

// Runs `split` on the groups `select` picks and keeps the others as they are.
std::vector<Group> splitSome(std::vector<Group> groups, const std::function<bool(const Group&)>& select,
                             const std::function<std::vector<Group>(const std::vector<Group>&)>& split) {
    std::vector<Group> picked;
    std::vector<Group> kept;
    for (auto& group : groups) (select(group) ? picked : kept).push_back(std::move(group));
    for (auto& group : split(picked)) kept.push_back(std::move(group));
    return kept;
}

// The extents of a file whose every extent is shared with another file; no value for the
// usual file, which shares nothing.
std::optional<std::vector<Extents::Extent>> sharedExtents(const File& file, std::int64_t size) {
    const OpenFile open(file, size);
    if (!open.ok()) return std::nullopt;
    return Extents::sharedExtents(open.fd());
}

// Stage 2: drops files that are gone or changed size since they were found, every further
// path of an inode already in the group, and every clone of a file already in the group.
Group distinctFiles(std::int64_t size, const std::vector<fs::path>& paths) {
    Group group{size, {}};
    std::set<std::pair<dev_t, ino_t>> taken;
    for (const auto& path : paths) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) continue;
        if (taken.insert({st.st_dev, st.st_ino}).second) group.files.push_back(File{path, st.st_dev, st.st_ino});
    }
    if (group.files.size() < 2) return group;
    std::vector<File> kept;
    // The kept files whose every extent is shared, with those extents (addresses compare only
    // within one device).
    std::vector<std::pair<dev_t, std::vector<Extents::Extent>>> clonable;
    for (File& file : group.files) {
        if (auto extents = sharedExtents(file, size)) {
            const bool clone = std::any_of(clonable.begin(), clonable.end(), [&](const auto& other) {
                return other.first == file.device && Extents::sameStorage(*extents, other.second);
            });
            if (clone) continue;
            clonable.emplace_back(file.device, std::move(*extents));
        }
        kept.push_back(std::move(file));
    }
    group.files = std::move(kept);
    return group;
}

// Splits every group by a hash of each file (computed in parallel); files without a hash are
// left out, and only subgroups of at least two files are kept, in first-seen order.
std::vector<Group> splitByHash(const std::vector<Group>& groups,
                               std::optional<std::string> (*hash)(int fd, std::int64_t size)) {
    std::vector<std::pair<size_t, size_t>> work;  // (group, file)
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t f = 0; f < groups[g].files.size(); ++f) work.emplace_back(g, f);
    std::vector<std::optional<std::string>> texts(work.size());
    forEachInParallel(work.size(), [&](size_t i) {
        const Group& group = groups[work[i].first];
        const OpenFile file(group.files[work[i].second], group.size);
        if (file.ok()) texts[i] = hash(file.fd(), group.size);
    });

    std::vector<Group> result;
    size_t i = 0;
    for (const Group& group : groups) {
        std::vector<std::pair<std::string, Group>> byText;  // first-seen order
        for (const File& file : group.files) {
            const auto& text = texts[i++];
            if (!text) continue;
            auto it = std::find_if(byText.begin(), byText.end(), [&](const auto& e) { return e.first == *text; });
            if (it == byText.end()) it = byText.insert(byText.end(), {*text, Group{group.size, {}}});
            it->second.files.push_back(file);
        }
        for (auto& [text, sub] : byText)
            if (sub.files.size() >= 2) result.push_back(std::move(sub));
    }
    return result;
}

// Stage 5: splits every group into sets of files whose whole content is byte-for-byte equal.
// A large group is compared in ranges of its files, each range on whichever thread is free,
// so one group of huge files does not leave the other cores idle; two files are equal when
// they are equal in every range. Members keep discovery order, which decides the kept file
// among equal path lengths.
std::vector<Group> splitByContent(const std::vector<Group>& groups) {
    struct Range {
        std::size_t group;
        std::int64_t from;
        std::int64_t to;
    };
    std::vector<Range> ranges;
    std::vector<std::size_t> firstRange(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        firstRange[g] = ranges.size();
        const std::int64_t size = groups[g].size;
        const std::int64_t count = size > 2 * kComparedRange ? (size + kComparedRange - 1) / kComparedRange : 1;
        for (std::int64_t r = 0; r < count; ++r) ranges.push_back(Range{g, size * r / count, size * (r + 1) / count});
    }
    std::vector<std::vector<std::vector<std::size_t>>> sets(ranges.size());
    forEachInParallel(ranges.size(), [&](std::size_t i) {
        const Range& r = ranges[i];
        sets[i] = SameContent::equalSets(groups[r.group].files, groups[r.group].size, r.from, r.to);
    });

    std::vector<Group> result;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const std::size_t end = g + 1 < groups.size() ? firstRange[g + 1] : ranges.size();
        // Per file, the set it is in within each range; a file in no set of some range
        // equals no other file.
        std::vector<std::vector<std::size_t>> classes(group.files.size());
        std::vector<bool> alone(group.files.size(), false);
        for (std::size_t i = firstRange[g]; i < end; ++i) {
            std::vector<bool> placed(group.files.size(), false);
            for (std::size_t k = 0; k < sets[i].size(); ++k) {
                for (std::size_t m : sets[i][k]) {
                    classes[m].push_back(k);
                    placed[m] = true;
                }
            }
            for (std::size_t m = 0; m < group.files.size(); ++m) alone[m] = alone[m] || !placed[m];
        }
        std::map<std::vector<std::size_t>, Group> byClasses;
        std::vector<const std::vector<std::size_t>*> order;  // first-seen order of the sets
        for (std::size_t m = 0; m < group.files.size(); ++m) {
            if (alone[m]) continue;
            auto [it, added] = byClasses.try_emplace(classes[m], Group{group.size, {}});
            if (added) order.push_back(&it->first);
            it->second.files.push_back(group.files[m]);
        }
        for (const auto* key : order) {
            Group& same = byClasses.at(*key);
            if (same.files.size() >= 2) result.push_back(std::move(same));
        }
    }
    return result;
}

// The group's item: the copies that must stay (`mustStay`: referenced, protected) are kept;
// without one, the first copy inside a project, else the shortest path, is the original. No
// item when every copy must stay.
std::optional<ScanItem> itemFor(Group group, const std::function<bool(const fs::path&)>& mustStay,
                                const std::vector<fs::path>& projects) {
    std::stable_sort(group.files.begin(), group.files.end(), [](const File& a, const File& b) {
        return Text::utf8Length(a.path.native()) < Text::utf8Length(b.path.native());
    });
    const auto inProject = [&projects](const fs::path& p) {
        return std::any_of(projects.begin(), projects.end(), [&p](const fs::path& project) {
            return Paths::isStrictlyUnder(Paths::standardize(p), Paths::standardize(project));
        });
    };
    std::vector<bool> kept(group.files.size(), false);
    bool anyKept = false;
    for (size_t i = 0; i < group.files.size(); ++i) {
        kept[i] = mustStay(group.files[i].path);
        anyKept = anyKept || kept[i];
    }
    if (!anyKept) {
        size_t original = 0;
        for (size_t i = 0; i < group.files.size(); ++i)
            if (inProject(group.files[i].path)) {
                original = i;
                break;
            }
        kept[original] = true;
    }
    const auto n = group.files.size();
    ScanItem item{
        .title = Paths::lastComponent(group.files.front().path),
        .subtitle = std::to_string(n) + " kopya · orijinal korunur",
        .safety = Safety::confirm,
        .policy = DeletePolicy::trash,
    };
    for (size_t i = 0; i < n; ++i) {
        const File& file = group.files[i];
        if (!kept[i]) {
            item.paths.push_back(file.path);
            continue;
        }
        // The copy that stays, as it is now: the cleaner takes the others only while this one
        // is still the same file.
        struct stat st {};
        if (::lstat(file.path.c_str(), &st) != 0 || st.st_dev != file.device || st.st_ino != file.inode) continue;
        item.keeps.push_back(KeptCopy{.path = file.path,
                                      .device = static_cast<std::uint64_t>(st.st_dev),
                                      .inode = static_cast<std::uint64_t>(st.st_ino),
                                      .size = static_cast<std::int64_t>(st.st_size),
                                      .modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                                                  static_cast<std::int64_t>(st.st_mtim.tv_nsec)});
    }
    if (item.paths.empty() || item.keeps.empty()) return std::nullopt;
    item.bytes = group.size * static_cast<std::int64_t>(item.paths.size());
    return item;
}

}  // namespace

ScanCategory Scanner::scanDuplicates(const std::vector<fs::path>& bases, std::int64_t minBytes, const ScanConfig& config,
                                     const std::vector<fs::path>& projects) const {
    // Stage 1: candidates by exact logical size, largest sizes first.
    std::map<std::int64_t, std::vector<fs::path>, std::greater<>> bySize;
    if (bases.size() == 1 && Paths::standardize(bases.front()) == Paths::standardize(home)) {
        const auto index = DiskIndex::shared(home, 600);
        for (const auto& big : index->bigFiles) {
            if (big.size < minBytes || CandidateFiles::parentsExcluded(big.rel, excludedNames)) continue;
            bySize[big.size].push_back(big.url);
        }
    } else {
        CandidateFiles::walk(bases, excludedNames, minBytes,
                             [&](const CandidateFiles::Found& f) { bySize[f.size].push_back(f.path); });
    }

    std::vector<Group> groups;
    for (const auto& [size, paths] : bySize) {
        if (paths.size() < 2) continue;
        Group group = distinctFiles(size, paths);
        if (group.files.size() >= 2) groups.push_back(std::move(group));
    }

    groups = splitSome(
        std::move(groups), [](const Group& g) { return g.size > 2 * FileHash::mebibyte; },
        [](const std::vector<Group>& picked) {
            return splitByHash(picked, [](int fd, std::int64_t size) { return FileHash::partial(fd, size, kPartialSample); });
        });
    groups = splitSome(
        std::move(groups), [](const Group& g) { return g.files.size() > SameContent::maxOpenFiles; },
        [](const std::vector<Group>& picked) {
            return splitByHash(picked, [](int fd, std::int64_t size) { return FileHash::full(fd, size); });
        });

    const std::vector<Group> verified = splitByContent(groups);

    ScanCategory category{
        .key = CategoryKey::duplicates,
        .name = "Duplike dosyalar",
        .icon = "doc.on.doc",
        .explanation = "Aynı içerikli büyük dosyalar (boyut+hash). Her gruptan bir orijinal korunur, kopyalar çöpe.",
    };
    // A copy the protection rules refuse (one an editing project uses, a protected place) can
    // never be removed: it is the original, whatever its path.
    std::optional<SafetyGuard> guard;
    if (!verified.empty()) guard.emplace(SafetyGuard::standard(home, config.bases, config.protectedPaths));
    // The copies share their folders (and every judgement the home's): each is resolved once.
    FolderResolver folders;
    const auto mustStay = [&guard, &folders](const fs::path& p) { return guard->judge(p, folders).reason.has_value(); };
    for (const Group& group : verified)
        if (auto item = itemFor(group, mustStay, projects)) category.items.push_back(std::move(*item));
    sortByBytesDescending(category.items);
    return category;
}
