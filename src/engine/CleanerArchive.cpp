// The archive operations of the Cleaner: moving personal files of the home folder to an
// external volume (flat) or into iCloud Drive (home-relative tree), unique destination names,
// and the eviction pass over archived iCloud paths.
//
// Only archivable paths move: the path, with its parent chain's links resolved, must lie
// below the resolved home folder and be neither in ~/Library nor a hidden top-level entry, so
// neither ".." nor a linked folder can reach data elsewhere. Moves go through SafeMove, which
// never replaces an existing destination and, across file systems, removes the source only
// after a verified copy. The external destination must itself be a mount point: an unplugged
// disk leaves its empty mount folder on the internal disk, and files moved there would be
// reported as moved out while never leaving the machine. A path moves only while it is what the
// scan judged (ScanStamps): another object now, or anything changed or added below it since,
// stays where it is. The freed figure is what the moves
// released on the source's file system (a rename within it releases nothing). Synchronous and
// stateless.
#include "engine/Cleaner.h"
#include "engine/ScanStamps.h"
#include "engine/Volumes.h"

#include "platform/MountInfo.h"
#include "platform/OsError.h"
#include "platform/Paths.h"
#include "platform/SafeMove.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>

namespace {

const char* const archiveFolderName = "Orbelle Arşiv";

bool existsFollowingLinks(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

bool existsAsEntry(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// True when `root`, with every link resolved, is where a file system is mounted.
bool isMountPoint(const fs::path& root) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(root, ec);
    if (ec) return false;
    const auto mounts = MountInfo::current();
    return std::any_of(mounts.begin(), mounts.end(), [&](const MountInfo& m) { return m.mountPoint == resolved; });
}

// The path as it is reached: parent chain resolved, last component as given.
fs::path resolvedParent(const fs::path& p) {
    const fs::path s = Paths::standardize(p);
    if (s == "/") return s;
    return Paths::resolveExistingPrefix(s.parent_path()) / Paths::lastComponent(s);
}

// The home-relative path of an archivable path, or no value.
std::optional<std::string> archivableRelative(const fs::path& resolved, const fs::path& resolvedHome) {
    if (!Paths::isStrictlyUnder(resolved, resolvedHome)) return std::nullopt;
    const std::string rel = Paths::relativeToHome(resolved, resolvedHome);
    if (rel == "Library" || Text::startsWith(rel, "Library/") || Text::startsWith(rel, ".")) return std::nullopt;
    return rel;
}

// Moves `from` into `folder` under a unique name, taking the next name when another one
// appeared meanwhile. Returns 0 or the errno; `to` receives the destination and `released`
// grows by what the move freed on the source's file system.
int moveUnique(const fs::path& from, const fs::path& folder, const fs::path& firstChoice, fs::path& to,
               std::int64_t& released) {
    to = firstChoice;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::int64_t freed = 0;
        const int r = SafeMove::move(from, to, &freed);
        released += freed;
        if (r != EEXIST) return r;
        to = Cleaner::uniqueDestination(folder, from);
    }
    return EEXIST;
}

// Every path of the selected, unlocked items that is still what the scan judged; a path that
// is not gives its message.
void forEachArchivedPath(const std::vector<ScanCategory>& categories, CleanResult& result,
                         const std::function<void(const fs::path&)>& visit) {
    for (const auto& category : categories)
        for (const auto& item : category.items) {
            if (!item.selected || item.locked) continue;
            for (const auto& path : item.paths) {
                if (!existsFollowingLinks(path)) continue;
                if (const auto reason = ScanStamps::refusal(item, path, resolvedParent(path))) {
                    result.errors.push_back(Paths::lastComponent(Paths::standardize(path)) + ": " + *reason);
                    continue;
                }
                visit(path);
            }
        }
}

}  // namespace

namespace Cleaner {

fs::path uniqueDestination(const fs::path& folder, const fs::path& source) {
    const std::string name = Paths::lastComponent(Paths::standardize(source));
    fs::path candidate = folder / name;
    for (int n = 1; existsAsEntry(candidate); ++n) candidate = folder / Paths::numberedName(name, n);
    return candidate;
}

std::optional<fs::path> iCloudDriveRoot() {
    const fs::path root = SystemPaths::userHome() / "Library/Mobile Documents/com~apple~CloudDocs";
    if (existsFollowingLinks(root)) return root;
    return std::nullopt;
}

CleanResult archiveToExternal(const std::vector<ScanCategory>& categories, const fs::path& destinationRoot) {
    CleanResult result;
    if (!isMountPoint(destinationRoot)) {
        result.errors.push_back(Volumes::name(destinationRoot) + ": disk takılı değil");
        return result;
    }
    const fs::path archive = Paths::standardize(destinationRoot) / archiveFolderName;
    std::error_code ec;
    fs::create_directories(archive, ec);  // a read-only volume: each move reports it
    const fs::path home = Paths::resolveExistingPrefix(SystemPaths::userHome());
    forEachArchivedPath(categories, result, [&](const fs::path& path) {
        const std::string name = Paths::lastComponent(Paths::standardize(path));
        const fs::path source = resolvedParent(path);
        if (!archivableRelative(source, home)) {
            result.errors.push_back(name + ": uygulama/sistem verisi, taşınmaz (silerek temizle)");
            return;
        }
        fs::path to;
        if (const int r = moveUnique(source, archive, uniqueDestination(archive, source), to, result.freedBytes)) {
            result.errors.push_back(name + ": " + OsError::describe(r));
            return;
        }
        result.deletedCount += 1;
    });
    return result;
}

std::pair<CleanResult, std::vector<fs::path>> archiveToICloud(const std::vector<ScanCategory>& categories) {
    CleanResult result;
    std::vector<fs::path> moved;
    const auto root = iCloudDriveRoot();
    if (!root) {
        result.errors.push_back("iCloud Drive kapalı — Sistem Ayarları → Apple Hesabı → iCloud → iCloud Drive");
        return {result, moved};
    }
    const fs::path home = Paths::resolveExistingPrefix(SystemPaths::userHome());
    const fs::path archive = *root / archiveFolderName;
    forEachArchivedPath(categories, result, [&](const fs::path& path) {
        const std::string name = Paths::lastComponent(Paths::standardize(path));
        const fs::path source = resolvedParent(path);
        const auto rel = archivableRelative(source, home);
        if (!rel) {
            result.errors.push_back(name + ": uygulama/sistem verisi, taşınmaz");
            return;
        }
        fs::path destination = archive / *rel;
        const fs::path parent = destination.parent_path();
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (existsAsEntry(destination)) destination = uniqueDestination(parent, source);
        fs::path to;
        if (const int r = moveUnique(source, parent, destination, to, result.freedBytes)) {
            result.errors.push_back(name + ": " + OsError::describe(r));
            return;
        }
        result.deletedCount += 1;
        moved.push_back(to);
    });
    return {result, moved};
}

Eviction evictUploaded(const std::vector<fs::path>& urls) {
    Eviction out;
    for (const auto& url : urls) {
        if (!existsFollowingLinks(url)) continue;
        // Nothing is ever uploaded here, so every regular file with data keeps its URL pending.
        std::int64_t local = 0;
        bool pending = false;
        const auto count = [&](const fs::path& file) {
            struct stat st {};
            if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_blocks < 1) return;
            local += static_cast<std::int64_t>(st.st_blocks) * 512;
            pending = true;
        };
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(url, ec))) {
            fs::recursive_directory_iterator it(url, fs::directory_options::skip_permission_denied, ec);
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) count(it->path());
        } else {
            count(url);
        }
        if (pending) {
            out.remaining.push_back(url);
            out.localBytes += local;
        }
    }
    return out;
}

}  // namespace Cleaner
