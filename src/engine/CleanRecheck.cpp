#include "engine/CleanRecheck.h"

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

const std::string kTrackedSource = "git deposu (kaynak kod)";
const std::string kChangedRecently = "üzerinde çalışılıyor (son 2 saatte değişti)";
const std::string kInUse = "bir işlem kullanıyor";
const std::string kUseUnknown = "kullanımda olup olmadığı okunamadı";
const std::string kProjectsUnread = "video projeleri tam okunamadı";

// Nothing at or below `path` changed at or after `since` (seconds since the epoch).
bool idleSince(const fs::path& path, std::int64_t since) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // gone: nothing left to protect
    if (st.st_mtim.tv_sec >= since) return false;
    return !S_ISDIR(st.st_mode) || Scanner::idleFolderSize(path, since).has_value();
}

}  // namespace

std::map<fs::path, std::string> refusals(CategoryKey category, const std::vector<fs::path>& paths,
                                         const SafetyGuard& guard) {
    std::map<fs::path, std::string> refused;
    const fs::path& tempRoot = guard.tempRoot;

    if (category == CategoryKey::projectBuilds || category == CategoryKey::projectDeps) {
        const std::vector<fs::path> kept = Git::outsideSource(paths);
        for (const auto& p : paths)
            if (std::find(kept.begin(), kept.end(), p) == kept.end()) refused.emplace(p, kTrackedSource);
    }

    const fs::path temp = tempRoot.empty() ? fs::path() : Paths::resolveExistingPrefix(tempRoot);
    std::vector<fs::path> tempEntries;
    for (const auto& p : paths)
        if (!temp.empty() && temp != "/" && p.parent_path() == temp && refused.count(p) == 0) tempEntries.push_back(p);
    if (!tempEntries.empty()) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const std::int64_t since =
            std::chrono::duration_cast<std::chrono::seconds>(now).count() - Scanner::kRenderIdleSeconds;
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
        const fs::path capCutCache = Paths::resolveExistingPrefix(guard.home / "Movies/CapCut/User Data/Cache");
        for (const auto& p : paths)
            if (std::find(tempEntries.begin(), tempEntries.end(), p) == tempEntries.end() &&
                !Paths::isStrictlyUnder(p, capCutCache))
                refused.emplace(p, kProjectsUnread);
    }
    return refused;
}

}  // namespace CleanRecheck
