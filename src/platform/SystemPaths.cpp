/*
 * Works out where the user's folders lie from the environment and the password database, and where
 * system folders and tools lie from one process-wide State. Each per-user folder comes from
 * placeOf(), which takes the folder its variable names only when named() accepts the variable and
 * lendsLicence() accepts the folder, else the default below the home. lendsLicence() tests the
 * folder and the home both as written and with links resolved. A ScopedOverride swaps the State's
 * values and puts them back. The mutex covers the State alone; the environment is read anew by the
 * functions that need it.
 */
#include "platform/SystemPaths.h"

#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ProjectMarkers.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"
#include "platform/VariablePlaces.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace SystemPaths {

namespace {

struct State {
    std::mutex mutex;
    fs::path root = "/";
    std::vector<std::string> tools = {"/opt/homebrew/bin/", "/usr/local/bin/",
                                      "/Applications/Docker.app/Contents/Resources/bin/", "/usr/bin/"};
};

State& state() {
    static State* s = new State;  // never destroyed: workers may still ask during exit
    return *s;
}

}  // namespace

// The copy is made before the guard lets go, so the caller holds no reference into the State. The
// mutex is not recursive, so no caller may hold it already.
fs::path root() {
    std::lock_guard lock(state().mutex);
    return state().root;
}

fs::path system(std::string_view absolutePath) {
    const fs::path r = root();
    // The leading slashes must go: joining a path with an absolute one drops the left side, so
    // "/fake" / "/tmp" would give "/tmp" and leave the root, while "/fake" / "tmp" stays below it.
    std::string_view rel = absolutePath;
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    if (r == "/") return Paths::standardize(fs::path("/") / std::string(rel));
    return Paths::standardize(r / std::string(rel));
}

std::vector<std::string> toolFolders() {
    std::lock_guard lock(state().mutex);
    return state().tools;
}

std::string childSearchPath() { return "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"; }

fs::path userHome() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return Paths::standardize(home);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // The strings of `pw` point into this buffer, so it has to live until pw_dir has been turned
    // into a path.
    std::string buffer(16384, '\0');
    // getpwuid_r returns 0 with `found` null when the user has no entry, so both are tested. An
    // entry that does not fit the buffer is an error too, and ends at "/".
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return Paths::standardize(found->pw_dir);
    return "/";
}

namespace {

const char* variableOf(Use use) {
    switch (use) {
        case Use::caches: return "XDG_CACHE_HOME";
        case Use::data: return "XDG_DATA_HOME";
        case Use::config: return "XDG_CONFIG_HOME";
        case Use::state: return "XDG_STATE_HOME";
        case Use::temporary: return "TMPDIR";
    }
    return "";
}

// The default place of each use below a home.
fs::path defaultOf(Use use, const fs::path& home) {
    switch (use) {
        case Use::caches: return home / ".cache";
        case Use::data: return home / ".local/share";
        case Use::config: return home / ".config";
        case Use::state: return home / ".local/state";
        case Use::temporary: return {};
    }
    return {};
}

// The variable's folder when it is set, absolute, and `home` is this process's own home.
std::optional<fs::path> named(Use use, const fs::path& home) {
    const char* value = std::getenv(variableOf(use));
    // The first-character test also turns away an empty variable. userHome() is standardised
    // already, so `home` is brought to the same form before the two are compared.
    if (value == nullptr || value[0] != '/' || userHome() != Paths::standardize(home)) return std::nullopt;
    return Paths::standardize(value);
}

fs::path placeOf(Use use, const fs::path& homeIn) {
    const fs::path home = Paths::standardize(homeIn);
    const fs::path fallback = defaultOf(use, home);
    // A variable that names the default itself skips the licence test, as both ways return the
    // same folder. A refused folder is dropped without a report and the default is used.
    if (const auto folder = named(use, home); folder && *folder != fallback && lendsLicence(use, *folder, home))
        return *folder;
    return fallback;
}

// `a` and `b` on one line of descent: either is the other or lies below it.
bool related(const fs::path& a, const fs::path& b) { return Paths::isUnder(a, b) || Paths::isUnder(b, a); }

// lstat looks at the entry itself, so a link whose target is gone still counts as there. A failed
// lstat, whatever the reason, counts as no entry.
bool entryExists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder holding ".git" (a work tree, or a link to one's git folder) or a project marker.
bool isProject(const fs::path& folder) {
    if (entryExists(folder / ".git")) return true;
    // The ".git" lookup above needs no listing, so it still works in a folder that cannot be
    // listed; such a folder is judged by that lookup alone.
    const auto entries = Directory::list(folder);
    if (!entries) return false;
    for (const auto& e : *entries)
        if (ProjectMarkers::isMarker(e.name)) return true;
    return false;
}

// The rules of lendsLicence for one form of the folder (as written, or resolved), against
// one form of the home.
bool lendsLicenceAs(Use use, const fs::path& folder, const fs::path& home, const std::vector<fs::path>& personal,
                    const std::vector<fs::path>& bases) {
    if (folder.empty() || folder == "/" || home.empty() || home == "/") return false;
    // A folder that holds the home is refused: with the home at /home/u, a variable set to /home
    // would take in the whole home.
    if (Paths::isUnder(home, folder)) return false;
    for (const auto& p : personal)
        if (related(folder, p)) return false;
    for (const auto& b : bases)
        if (related(folder, b)) return false;
    if (Paths::isStrictlyUnder(folder, home)) {
        // Below the home, the first component must be hidden: /home/u/.cache2/x gives ".cache2/x"
        // and goes on, /home/u/work/cache gives "work/cache" and is refused. Folders outside the
        // home skip this test and the project test.
        const std::string below = Paths::relativeToHome(folder, home);
        if (below.empty() || below.front() != '.') return false;
        // Walks from the folder up to, but not including, the home. For /home/u/.a/b it looks at
        // .a/b and then .a, so a folder deep inside a project is refused as well.
        for (fs::path f = folder; Paths::isStrictlyUnder(f, home); f = f.parent_path())
            if (isProject(f)) return false;
    }
    if (use != Use::temporary) {
        // One use may not claim another's default place, in either direction: caches set to
        // ~/.local are refused because ~/.local/share, the default for data, lies below.
        // Use::temporary has no default, so it is not in the list.
        for (Use other : {Use::caches, Use::data, Use::config, Use::state}) {
            if (other == use) continue;
            if (related(folder, defaultOf(other, home))) return false;
        }
    }
    return true;
}

}  // namespace

fs::path cacheHome(const fs::path& home) { return placeOf(Use::caches, home); }

fs::path dataHome(const fs::path& home) { return placeOf(Use::data, home); }

fs::path configHome(const fs::path& home) { return placeOf(Use::config, home); }

fs::path stateHome(const fs::path& home) { return placeOf(Use::state, home); }

// Differs from configHome() in leaving out lendsLicence(): the variable's folder is returned even
// where configHome() would fall back to the default.
fs::path namedConfigHome(const fs::path& homeIn) {
    const fs::path home = Paths::standardize(homeIn);
    return named(Use::config, home).value_or(defaultOf(Use::config, home));
}

bool lendsLicence(Use use, const fs::path& folderIn, const fs::path& homeIn, const std::vector<fs::path>& basesIn) {
    if (folderIn.empty() || !folderIn.is_absolute() || homeIn.empty()) return false;
    const fs::path folder = Paths::standardize(folderIn);
    const fs::path home = Paths::standardize(homeIn);
    const fs::path resolvedFolder = Paths::resolveExistingPrefix(folder);
    const fs::path resolvedHome = Paths::resolveExistingPrefix(home);
    std::vector<fs::path> personal;
    // Both forms of each personal folder are kept, so one that is really a link to another disk is
    // recognised by its place in the home and by its target.
    for (const fs::path& p : UserDirs::of(home).all()) {
        personal.push_back(p);
        personal.push_back(Paths::resolveExistingPrefix(p));
    }
    std::vector<fs::path> bases;
    for (const fs::path& b : basesIn) {
        if (b.empty()) continue;
        bases.push_back(Paths::standardize(b));
        bases.push_back(Paths::resolveExistingPrefix(b));
    }
    // All four pairings must pass. A link ~/.c to ~/work passes as written, since its name is
    // hidden, but fails once resolved, since "work" is not.
    for (const fs::path& f : {folder, resolvedFolder})
        for (const fs::path& h : {home, resolvedHome})
            if (!lendsLicenceAs(use, f, h, personal, bases)) return false;
    // A temporary folder has to pass one more test, on the resolved form, so a link's own name
    // cannot vouch for its target.
    return use != Use::temporary || isMadeForTemporaryFiles(resolvedFolder);
}

// Takes the variable as it stands, without asking lendsLicence() or isMadeForTemporaryFiles().
fs::path temporaryDirectory() {
    const char* t = std::getenv("TMPDIR");
    if (t != nullptr && t[0] == '/') return Paths::standardize(t);
    return "/tmp";
}

bool isMadeForTemporaryFiles(const fs::path& folder) {
    const fs::path resolved = Paths::resolveExistingPrefix(folder);
    if (resolved.empty() || resolved == "/") return false;
    // The name is taken after links are resolved: a link called "tmp" that leads to /data/backup
    // is judged as "backup".
    const std::string name = Text::asciiLower(Paths::lastComponent(resolved));
    if (name == "tmp" || name == "temp" || name == ".tmp") return true;
    // The fixed places go through system() and so follow an overridden root. /run/user/<uid> is
    // compared even when XDG_RUNTIME_DIR names another folder.
    std::vector<fs::path> systemFolders = {system("/tmp"), system("/var/tmp"),
                                           system("/run/user/" + std::to_string(::getuid()))};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') systemFolders.emplace_back(runtime);
    for (const auto& f : systemFolders)
        if (Paths::resolveExistingPrefix(f) == resolved) return true;
    struct statfs fsInfo {};
    // The file system type decides last. When statfs fails, for instance because the folder does
    // not exist, the answer is no.
    return ::statfs(resolved.c_str(), &fsInfo) == 0 && fsInfo.f_type == TMPFS_MAGIC;
}

// An empty optional leaves that value as it is, yet both are saved, since the destructor writes
// both back.
ScopedOverride::ScopedOverride(std::optional<fs::path> newRoot, std::optional<std::vector<std::string>> newTools) {
    std::lock_guard lock(state().mutex);
    savedRoot_ = state().root;
    savedTools_ = state().tools;
    if (newRoot) state().root = *newRoot;
    if (newTools) state().tools = *newTools;
}

// Nested overrides must end in reverse order of their creation; otherwise an outer one's saved
// values would be overwritten by an inner one's.
ScopedOverride::~ScopedOverride() {
    std::lock_guard lock(state().mutex);
    state().root = savedRoot_;
    state().tools = savedTools_;
}

}  // namespace SystemPaths
