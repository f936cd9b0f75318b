// Cleaner::clean and the Docker prune. See Cleaner.h for the rules; the file operations
// themselves (no-follow removal, the Trash) live in the platform layer.
#include "engine/Cleaner.h"

#include "engine/AppSettings.h"
#include "engine/CleanRecheck.h"
#include "engine/SafetyGuard.h"
#include "engine/ScanStamps.h"
#include "engine/Shell.h"
#include "platform/OsError.h"
#include "platform/Paths.h"
#include "platform/SafeRemove.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/Trash.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

namespace {

// Runs xcrun (never searched for: the system's own) and tells whether it exited 0; its
// output is discarded. Simulator erases can take long, hence the generous time-out.
ProcessResult runXcrun(const std::vector<std::string>& args) {
    return Shell::exec(SystemPaths::system("/usr/bin/xcrun").string(), args, 3600);
}

const std::string kKeptCopyChanged = "korunan kopya taramadan sonra değişti";
const std::string kKeptCopyRemoved = "korunan kopya da bu temizlikte siliniyor";

// A dangling link still counts as present: it is removed like any other entry.
bool presentAsEntry(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

// The path as the protection rules judge it: standardised, parent chain resolved.
fs::path judgedForm(const fs::path& p) {
    const fs::path s = Paths::standardize(p);
    if (s.empty() || s == "/") return s;
    return Paths::resolveExistingPrefix(s.parent_path()) / Paths::lastComponent(s);
}

// The paths this clean is about to remove or trash, in the form the protection rules judge
// them (parent chain resolved): a duplicate's kept copy at or below one of them would go with
// it.
std::vector<fs::path> pathsOfThisClean(const std::vector<ScanCategory>& categories) {
    std::vector<fs::path> out;
    for (const auto& category : categories)
        for (const auto& item : category.items) {
            if (!item.selected || item.locked || !item.cleanVia.isPaths()) continue;
            for (const auto& path : item.paths) out.push_back(judgedForm(path));
        }
    return out;
}

// Why a duplicate's copies may not go now: no copy of the content is sure to stay. A kept copy
// stays when it is still the file the scan compared (device, inode, size, modification time)
// and this clean removes neither it nor a folder holding it.
std::optional<std::string> keptCopyMissing(const ScanItem& item, const std::vector<fs::path>& removed) {
    if (item.keeps.empty()) return kKeptCopyChanged;
    bool sameFile = false;
    for (const KeptCopy& keep : item.keeps) {
        struct stat st {};
        if (::lstat(keep.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_dev) != keep.device || static_cast<std::uint64_t>(st.st_ino) != keep.inode ||
            st.st_size != keep.size || nanoseconds(st.st_mtim) != keep.modified)
            continue;
        sameFile = true;
        const fs::path kept = judgedForm(keep.path);
        const bool goes = std::any_of(removed.begin(), removed.end(),
                                      [&kept](const fs::path& p) { return Paths::isUnder(kept, p); });
        if (!goes) return std::nullopt;
    }
    return sameFile ? kKeptCopyRemoved : kKeptCopyChanged;
}

// A tool cleans what its item's paths show (a model's manifest, the simulators' data): it
// runs only while each of them is what the scan saw.
std::optional<std::string> toolPathsChanged(const ScanItem& item) {
    for (const auto& path : item.paths)
        if (auto reason = ScanStamps::refusal(item, path, judgedForm(path))) return reason;
    return std::nullopt;
}

// Removes or trashes the item's paths. The freed figure is what the removal itself released
// (blocks of files whose last link went, and of folders), never the scanned estimate: a file
// still linked elsewhere, a path swapped for a link since the scan, or a move to the Trash on
// the same file system frees nothing. A path offered by two items is gone when the second
// comes to it, and so is removed and counted once.
void cleanPaths(const ScanItem& item, CategoryKey category, bool permanent, const SafetyGuard& guard,
                const fs::path& home, const std::vector<fs::path>& removedByClean, CleanResult& result) {
    // Judged now, just before they are touched: first by the protection rules, then, for all
    // the item's paths at once, by the question that made the category offer them, and then
    // against what the scan saw of each.
    struct Judged {
        const fs::path* path;
        std::string name;
        SafetyGuard::Verdict verdict;
    };
    std::vector<Judged> judged;
    std::vector<fs::path> allowed;
    // A duplicate's copies go only while a copy of the content stays.
    const std::optional<std::string> noOriginal =
        category == CategoryKey::duplicates || !item.keeps.empty() ? keptCopyMissing(item, removedByClean)
                                                                   : std::nullopt;
    for (const auto& path : item.paths) {
        if (!presentAsEntry(path)) continue;
        judged.push_back({&path, Paths::lastComponent(Paths::standardize(path)), guard.judge(path)});
        if (!judged.back().verdict.reason && !noOriginal) allowed.push_back(judged.back().verdict.path);
    }
    const auto refused = allowed.empty() ? std::map<fs::path, std::string>{}
                                         : CleanRecheck::refusals(category, allowed, guard);
    for (const auto& [path, name, verdict] : judged) {
        const auto again = refused.find(verdict.path);
        std::optional<std::string> reason = verdict.reason ? verdict.reason
                                            : noOriginal   ? noOriginal
                                            : again != refused.end() ? std::optional<std::string>(again->second)
                                                                     : std::nullopt;
        if (!reason && presentAsEntry(verdict.path)) reason = ScanStamps::refusal(item, *path, verdict.path);
        if (reason) {
            result.errors.push_back("Korundu: " + name + " — " + *reason);
            continue;
        }
        if (!presentAsEntry(verdict.path)) continue;  // the same path earlier in the item
        // What is removed is exactly the judged path, and of it only what the scan saw.
        int error = 0;
        if (permanent) {
            const PathStamp& stamp = item.stamps.at(*path);
            const RemoveLimits limits{stamp.device, stamp.inode, stamp.newestChange};
            const RemoveOutcome removed = SafeRemove::remove(verdict.path, &limits);
            // What went before a failure is freed all the same.
            result.freedBytes += removed.released;
            if (removed.changed) {
                result.errors.push_back("Korundu: " + name + " — " + ScanStamps::kChangedAfterScan);
                continue;
            }
            error = removed.error;
        } else {
            error = Trash::moveToTrash(verdict.path, home);
        }
        if (error != 0) {
            result.errors.push_back(name + ": " + OsError::describe(error));
            continue;
        }
        (permanent ? result.deletedCount : result.trashedCount) += 1;
    }
}

}  // namespace

namespace Cleaner {

bool dockerPrune() {
    const auto docker = Shell::tool("docker");
    if (!docker) return false;
    // Only what the Docker item measured and says it removes: unused images, then the build
    // cache. Never "system prune", which also deletes stopped containers and the data kept in
    // them.
    const std::string output = Shell::run(*docker, {"image", "prune", "-af"}, 900);
    (void)Shell::run(*docker, {"builder", "prune", "-af"}, 600);
    std::error_code ec;
    if (const auto colima = Shell::tool("colima"); colima && fs::exists(SystemPaths::userHome() / ".colima", ec))
        (void)Shell::run(*colima, {"ssh", "--", "sudo", "fstrim", "-av"}, 600);
    return Text::contains(output, "Total reclaimed space");
}

CleanResult clean(const std::vector<ScanCategory>& categories, bool personalPermanent, bool emptyTrashAfter,
                  const SafetyGuard* guardian) {
    const fs::path home = SystemPaths::userHome();
    // Without a guard of the caller's, the user's stored settings still decide what is
    // protected and where editing projects are looked for.
    const auto standardGuard = [&home] {
        const ScanConfig stored = AppSettings::storedSnapshot(home);
        return SafetyGuard::standard(home, stored.bases, stored.protectedPaths);
    };
    const SafetyGuard guard = guardian != nullptr ? *guardian : standardGuard();
    CleanResult result;
    const std::vector<fs::path> removedByClean = pathsOfThisClean(categories);
    for (const auto& category : categories) {
        for (const auto& item : category.items) {
            if (!item.selected || item.locked) continue;
            if (!item.cleanVia.isPaths()) {
                if (const auto reason = toolPathsChanged(item)) {
                    result.errors.push_back("Korundu: " + item.title + " — " + *reason);
                    continue;
                }
            }
            switch (item.cleanVia.kind) {
            case CleanVia::Kind::paths:
                if (item.paths.empty()) break;
                cleanPaths(item, category.key, item.policy != DeletePolicy::trash || personalPermanent, guard, home,
                           removedByClean, result);
                break;
            case CleanVia::Kind::simctlErase: {
                (void)runXcrun({"simctl", "shutdown", "all"});
                if (runXcrun({"simctl", "erase", "all"}).succeeded()) {
                    result.deletedCount += 1;
                    result.freedBytes += item.bytes;
                } else {
                    result.errors.push_back(item.title + ": xcrun başarısız oldu");
                }
                break;
            }
            case CleanVia::Kind::dockerPrune:
                if (dockerPrune()) {
                    result.deletedCount += 1;
                    result.freedBytes += item.bytes;
                } else {
                    result.errors.push_back("Docker prune çalışmadı — Docker/Colima açık mı?");
                }
                break;
            case CleanVia::Kind::command: {
                const std::string& tool = item.cleanVia.tool;
                const auto program = Shell::tool(tool);
                const ProcessResult run = program ? Shell::exec(*program, item.cleanVia.args, 300) : ProcessResult{};
                if (!run.launched) {
                    result.errors.push_back(tool + " bulunamadı — " + item.title + " silinemedi");
                } else if (run.succeeded()) {
                    result.deletedCount += 1;
                    result.freedBytes += item.bytes;
                } else {
                    result.errors.push_back(item.title + ": " + tool + " başarısız oldu");
                }
                break;
            }
            }
        }
    }
    if (emptyTrashAfter) result.freedBytes += Trash::empty(Trash::folder(home));
    return result;
}

}  // namespace Cleaner
