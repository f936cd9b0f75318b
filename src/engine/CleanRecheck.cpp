/*
 * Collects refused paths with their reasons by running the checks in turn: git for project
 * folders, idleness and open files for temporary entries, unread projects for video, then caches
 * or Flatpak data. A path is refused by the first check that objects, since emplace keeps an
 * existing entry, so the order of the checks decides which reason is shown. A path missing from
 * the result passed every question that applied to it.
 */
#include "engine/CleanRecheck.h"

#include "engine/CacheUsers.h"
#include "engine/FlatpakInstallations.h"
#include "engine/Git.h"
#include "engine/SafetyGuard.h"
#include "engine/Scanner.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace CleanRecheck {

namespace {

namespace fs = std::filesystem;

// The cleaner appends these reasons to the entry's name after a dash, so they are fragments
// without a full stop.
const std::string kTrackedSource = "git deposu (kaynak kod)";
const std::string kChangedRecently = "üzerinde çalışılıyor (son 2 saatte değişti)";
const std::string kInUse = "bir işlem kullanıyor";
const std::string kUseUnknown = "kullanımda olup olmadığı okunamadı";
const std::string kProjectsUnread = "video projeleri tam okunamadı";
const std::string kFlatpakInstalled = "bu Flatpak uygulaması kurulu";
const std::string kFlatpakUnread = "Flatpak kurulumları okunamadı";

// Nothing at or below `path` changed at or after `since` (seconds since the epoch).
bool idleSince(const fs::path& path, std::int64_t since) {
    // lstat looks at the entry itself, so a link is judged by its own modification time and not by
    // its target's.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // gone: nothing left to protect
    // The limit itself counts as changed: with `since` at 1000, an entry modified at 1000 is
    // refused and one at 999 goes on.
    if (st.st_mtim.tv_sec >= since) return false;
    // A folder's own time does not move when a file deeper down is written, so the tree below is
    // asked as well; no value from idleFolderSize means not idle.
    return !S_ISDIR(st.st_mode) || Scanner::idleFolderSize(path, since).has_value();
}

// Direct entries of the cache folders (application caches): not a repository's checkout now,
// and used by no application that runs now.
void recheckCaches(const std::vector<fs::path>& paths, const SafetyGuard& guard, std::map<fs::path, std::string>& refused) {
    // Both folders are resolved because parents are compared for equality below. Only direct
    // entries match; a path two levels down has another parent and is not asked about.
    const fs::path folders[] = {Paths::resolveExistingPrefix(SystemPaths::cacheHome(guard.home)),
                                Paths::resolveExistingPrefix(guard.home / "Library/Caches")};
    std::vector<fs::path> caches;
    for (const auto& p : paths)
        if (refused.count(p) == 0 && std::find(std::begin(folders), std::end(folders), p.parent_path()) != std::end(folders))
            caches.push_back(p);
    if (caches.empty()) return;
    std::vector<fs::path> unrefused;
    for (const auto& p : caches) {
        if (const auto repository = Git::repositoryAtOrBelow(p)) {
            // Taken relative to the cache's parent so that the cache's own name leads: a checkout
            // in "src" of the cache "tool" is reported as tool/src.
            const fs::path inside = repository->lexically_relative(p.parent_path());
            refused.emplace(p, "içinde git deposu var (" + inside.string() + ")");
        } else {
            unrefused.push_back(p);
        }
    }
    // Read once, after the git search, so that one snapshot answers for all remaining caches and
    // is as fresh as possible.
    const CacheUsers users = CacheUsers::read(unrefused);
    for (const auto& p : unrefused)
        if (users.uses(p)) refused.emplace(p, users.known() ? kInUse : kUseUnknown);
}

// Flatpak data folders (~/.var/app/<ID>): still no installation holds the application, and
// every installation can still be read.
void recheckFlatpakData(const std::vector<fs::path>& paths, const SafetyGuard& guard,
                        std::map<fs::path, std::string>& refused) {
    const fs::path data = Paths::resolveExistingPrefix(guard.home / ".var/app");
    std::vector<fs::path> folders;
    for (const auto& p : paths)
        if (refused.count(p) == 0 && p.parent_path() == data) folders.push_back(p);
    if (folders.empty()) return;
    // An unset result and an empty one differ: unset refuses every folder, while an empty set
    // means nothing is installed and refuses none.
    const auto installed = FlatpakInstallations::installedApps(guard.home);
    for (const auto& p : folders) {
        if (!installed) refused.emplace(p, kFlatpakUnread);
        else if (installed->count(Paths::lastComponent(p)) > 0) refused.emplace(p, kFlatpakInstalled);
    }
}

}  // namespace

// `paths` must come with their parent chain resolved, as the guard's verdicts give them, because
// the checks compare parents with resolved folders.
std::map<fs::path, std::string> refusals(CategoryKey category, const std::vector<fs::path>& paths,
                                         const SafetyGuard& guard) {
    std::map<fs::path, std::string> refused;
    const fs::path& tempRoot = guard.tempRoot;

    if (category == CategoryKey::projectBuilds || category == CategoryKey::projectDeps) {
        // Whatever outsideSource leaves out is refused, so a path passes only by being named in
        // its answer.
        const std::vector<fs::path> kept = Git::outsideSource(paths);
        for (const auto& p : paths)
            if (std::find(kept.begin(), kept.end(), p) == kept.end()) refused.emplace(p, kTrackedSource);
    }

    // An empty root stays empty and turns the temporary check off. "/" is ruled out below, since
    // otherwise every top-level folder would count as a temporary entry and escape the video
    // check.
    const fs::path temp = tempRoot.empty() ? fs::path() : Paths::resolveExistingPrefix(tempRoot);
    std::vector<fs::path> tempEntries;
    for (const auto& p : paths)
        if (!temp.empty() && temp != "/" && p.parent_path() == temp && refused.count(p) == 0) tempEntries.push_back(p);
    if (!tempEntries.empty()) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // The span comes from kRenderIdleSeconds, while kChangedRecently names its hours as fixed
        // text; keep the two in step.
        const std::int64_t since =
            std::chrono::duration_cast<std::chrono::seconds>(now).count() - Scanner::kRenderIdleSeconds;
        // One read covers all entries. When it fails, each entry that passed the idle test is
        // refused as unknown.
        const auto inUse = OpenFiles::inUse(tempEntries, SystemPaths::system("/proc"));
        for (const auto& p : tempEntries) {
            if (!idleSince(p, since)) refused.emplace(p, kChangedRecently);
            else if (!inUse) refused.emplace(p, kUseUnknown);
            else if (std::find(inUse->begin(), inUse->end(), p) != inUse->end()) refused.emplace(p, kInUse);
        }
    }
    // Video leftovers (the category's paths apart from the temporary folder and CapCut's own
    // cache) go only when every project that might use them was read.
    if (category == CategoryKey::videoProduction && !guard.refsComplete) {
        // Strictly under: the cache folder itself is not exempt, only what lies inside it.
        // Temporary entries are left out because they were judged above.
        const fs::path capCutCache = Paths::resolveExistingPrefix(guard.home / "Movies/CapCut/User Data/Cache");
        for (const auto& p : paths)
            if (std::find(tempEntries.begin(), tempEntries.end(), p) == tempEntries.end() &&
                !Paths::isStrictlyUnder(p, capCutCache))
                refused.emplace(p, kProjectsUnread);
    }
    // Runs after the temporary check, so a path already refused there is not searched for
    // repositories or users again.
    if (category == CategoryKey::systemJunk) recheckCaches(paths, guard, refused);
    if (category == CategoryKey::appLeftovers) recheckFlatpakData(paths, guard, refused);
    return refused;
}

}  // namespace CleanRecheck
