// Cleaner::clean and the Docker prune. See Cleaner.h for the rules; the file operations
// themselves (no-follow removal, the Trash) live in the platform layer.
#include "engine/Cleaner.h"

#include "engine/AppSettings.h"
#include "engine/CleanRecheck.h"
#include "engine/SafetyGuard.h"
#include "engine/Shell.h"
#include "platform/OsError.h"
#include "platform/Paths.h"
#include "platform/SafeRemove.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/Trash.h"

#include <sys/stat.h>

#include <map>
#include <system_error>

namespace {

// Runs xcrun (never searched for: the system's own) and tells whether it exited 0; its
// output is discarded. Simulator erases can take long, hence the generous time-out.
ProcessResult runXcrun(const std::vector<std::string>& args) {
    return Shell::exec(SystemPaths::system("/usr/bin/xcrun").string(), args, 3600);
}

// A dangling link still counts as present: it is removed like any other entry.
bool presentAsEntry(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Removes or trashes the item's paths. The freed figure is what the removal itself released
// (blocks of files whose last link went, and of folders), never the scanned estimate: a file
// still linked elsewhere, a path swapped for a link since the scan, or a move to the Trash on
// the same file system frees nothing. A path offered by two items is gone when the second
// comes to it, and so is removed and counted once.
void cleanPaths(const ScanItem& item, CategoryKey category, bool permanent, const SafetyGuard& guard,
                const fs::path& home, CleanResult& result) {
    // Judged now, just before they are touched: first by the protection rules, then, for all
    // the item's paths at once, by the question that made the category offer them.
    struct Judged {
        std::string name;
        SafetyGuard::Verdict verdict;
    };
    std::vector<Judged> judged;
    std::vector<fs::path> allowed;
    for (const auto& path : item.paths) {
        if (!presentAsEntry(path)) continue;
        judged.push_back({Paths::lastComponent(Paths::standardize(path)), guard.judge(path)});
        if (!judged.back().verdict.reason) allowed.push_back(judged.back().verdict.path);
    }
    const auto refused = allowed.empty() ? std::map<fs::path, std::string>{}
                                         : CleanRecheck::refusals(category, allowed, guard);
    for (const auto& [name, verdict] : judged) {
        const auto again = refused.find(verdict.path);
        if (verdict.reason || again != refused.end()) {
            result.errors.push_back("Korundu: " + name + " — " + (verdict.reason ? *verdict.reason : again->second));
            continue;
        }
        if (!presentAsEntry(verdict.path)) continue;  // the same path earlier in the item
        // What is removed is exactly the judged path.
        int error = 0;
        if (permanent) {
            const RemoveOutcome removed = SafeRemove::remove(verdict.path);
            // What went before a failure is freed all the same.
            result.freedBytes += removed.released;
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
    for (const auto& category : categories) {
        for (const auto& item : category.items) {
            if (!item.selected || item.locked) continue;
            switch (item.cleanVia.kind) {
            case CleanVia::Kind::paths:
                if (item.paths.empty()) break;
                cleanPaths(item, category.key, item.policy != DeletePolicy::trash || personalPermanent, guard, home,
                           result);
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
