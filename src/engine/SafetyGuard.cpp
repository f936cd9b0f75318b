// The deletion protection rules. A path is first standardised ("." and ".." removed as text)
// and its parent chain resolved, so neither ".." nor a linked folder can lead out of the home
// folder; the rules then run in a fixed order and the first that decides ends the judgement.
// The order matters: personal data, libraries and referenced media are refused before a
// rebuildable name can allow a path, and a folder that is itself a git repository is refused
// whatever it is called. Only the rules' own compares are case-sensitive; the library
// suffixes are compared ASCII-lower-cased so the process locale cannot change the outcome.
// Stateless apart from the function-local constant tables; safe from any thread.
#include "engine/SafetyGuard.h"

#include "engine/ScanAll.h"
#include "engine/Scanner.h"
#include "platform/FolderResolver.h"
#include "platform/Normalization.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "platform/UserDirs.h"
#include "platform/VariablePlaces.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The git test of a folder's entries looks at this many of them, so one judgement stays cheap.
constexpr int kListedEntryCap = 400;

const std::string kOutsideHome = "ev dizini dışında";
const std::string kMainFolder = "ana klasör";
const std::string kLibraryFolder = "~/Library ana klasörü";
const std::string kPhotoLibrary = "Fotoğraflar arşivi";
const std::string kMusicLibrary = "Müzik arşivi";
const std::string kReferencedMedia = "bir CapCut/Edits projesinde kullanılıyor";
const std::string kGitRepository = "git deposu (kaynak kod)";
const std::string kProtectedBySettings = "ayarlarda korunuyor";

// Any entry at all, a dangling link included: a ".git" that is only a link still marks a
// repository somebody cares about.
bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool ownedByCurrentUser(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// A direct entry of the temporary folder that this user owns. The folder is shared on Linux,
// so other users' entries (sockets, live sessions) are never ours to remove; and the folder
// lends its entries only when it is made for temporary files: never "/", the home or a folder
// holding it (that would cover the whole system), nor a temporary-folder setting pointed at a
// data disk or a personal folder (SystemPaths::lendsLicence).
bool isOwnTempEntry(const std::string& p, const std::string& temp, const std::string& home) {
    if (temp.empty() || !SystemPaths::lendsLicence(SystemPaths::Use::temporary, temp, home)) return false;
    const std::string prefix = temp + "/";
    if (!Text::startsWith(p, prefix)) return false;
    const std::string_view rest = std::string_view(p).substr(prefix.size());
    if (rest.empty() || Text::contains(rest, "/")) return false;
    return ownedByCurrentUser(p);
}

// The macOS installer application itself, as a direct entry of the applications folder;
// nothing inside it and nothing deeper.
bool isInstallerApp(const fs::path& p, FolderResolver& folders) {
    const fs::path apps = folders.resolveExistingPrefix(SystemPaths::system("/Applications"));
    if (p.parent_path().native() != apps.native()) return false;
    const std::string name = Paths::lastComponent(p);
    return Text::startsWith(name, "Install macOS") && Text::endsWith(name, ".app");
}

bool isAtOrUnder(std::string_view path, std::string_view base) {
    return path == base || (path.size() > base.size() && path.substr(0, base.size()) == base && path[base.size()] == '/');
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first of the first `kListedEntryCap` entries of `folder` that is a repository.
// A folder that cannot be listed (a file, unreadable, missing) has none.
std::optional<std::string> entryHoldingGit(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> found;
    int seen = 0;
    while (seen < kListedEntryCap) {
        const dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        ++seen;
        if (SafetyGuard::isRepository(folder + "/" + std::string(name))) {
            found = std::string(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

SafetyGuard::SafetyGuard(fs::path home_, std::vector<std::string> refs_, fs::path tempRoot_,
                         std::vector<std::string> protectedPaths_)
    : home(std::move(home_)),
      refs(std::move(refs_)),
      tempRoot(std::move(tempRoot_)),
      protectedPaths(std::move(protectedPaths_)) {
    if (home.empty() || Paths::standardize(home) == "/") return;  // nothing lies inside such a home
    for (const fs::path& folder : UserDirs::of(home).all())
        personalFolders.push_back(Paths::resolveExistingPrefix(folder));
}

SafetyGuard SafetyGuard::standard(const fs::path& home, const std::vector<fs::path>& bases,
                                  std::vector<std::string> protectedPaths) {
    const fs::path standardHome = Paths::standardize(home);
    Scanner::MediaReferences refs = Scanner{standardHome}.mediaReferences(bases);
    // A temporary folder inside one of the user's base folders lends nothing either.
    fs::path temp = Paths::resolveExistingPrefix(SystemPaths::temporaryDirectory());
    if (!SystemPaths::lendsLicence(SystemPaths::Use::temporary, temp, standardHome, bases)) temp.clear();
    SafetyGuard guard(standardHome, std::move(refs.paths), std::move(temp), std::move(protectedPaths));
    guard.refsComplete = refs.complete;
    return guard;
}

bool SafetyGuard::isRepository(const std::string& folder) {
    if (entryExists(folder + "/.git")) return true;
    struct stat head {};
    return ::lstat((folder + "/HEAD").c_str(), &head) == 0 && S_ISREG(head.st_mode) && isFolder(folder + "/objects") &&
           isFolder(folder + "/refs");
}

const std::vector<std::string>& SafetyGuard::forbiddenLibrary() {
    static const std::vector<std::string> entries = {
        "Keychains",
        "Mail",
        "Messages",
        "Mobile Documents",
        "CloudStorage",
        "Accounts",
        "Cookies/Cookies.binarycookies",
        "Calendars",
        "Reminders",
        "Safari/Bookmarks.plist",
        "Group Containers/group.com.apple.notes",
        "Containers/com.apple.Notes",
        "Application Support/com.apple.TCC",
        "Passes",
        "Photos",
        "Application Support/AddressBook",
        "IdentityServices",
    };
    return entries;
}

const std::set<std::string>& SafetyGuard::rebuildableNames() {
    static const std::set<std::string> names = {
        "node_modules", ".venv", "venv", "Pods", "target", ".next", ".nuxt", ".turbo", ".parcel-cache", ".gradle",
        ".build", "build", "DerivedData", ".cxx", ".dart_tool", "registry", "mod", "pkgs", "_cacache", "store",
    };
    return names;
}

const std::set<std::string>& SafetyGuard::topLevelCaches() {
    static const std::set<std::string> names = {".pub-cache", ".expo", ".diffusionbee"};
    return names;
}

std::optional<std::string> SafetyGuard::check(const fs::path& url) const { return judge(url).reason; }

SafetyGuard::Verdict SafetyGuard::judge(const fs::path& url) const {
    FolderResolver folders;
    return judge(url, folders);
}

SafetyGuard::Verdict SafetyGuard::judge(const fs::path& url, FolderResolver& folders) const {
    // Normalisation: ".." is removed as text, then the parent chain is resolved. The last
    // component is kept as it is, so a link is judged (and later removed) as the link.
    const fs::path standardPath = Paths::standardize(url);
    Verdict verdict;
    if (standardPath.empty() || standardPath == "/") {
        verdict.path = standardPath;
    } else {
        verdict.path = folders.resolveExistingPrefix(standardPath.parent_path()) / Paths::lastComponent(standardPath);
    }
    const std::string& p = verdict.path.native();
    const std::string& standard = standardPath.native();
    const std::string h = folders.resolveExistingPrefix(home).native();
    const auto refuse = [&verdict](std::string reason) {
        verdict.reason = std::move(reason);
        return verdict;
    };

    // What the user protected, wherever it lies, and every folder holding it: compared as
    // written and resolved on both sides, so a linked base folder or a link in the entry
    // cannot make one path look like two.
    // The comparison is also made in Unicode normalisation form C, so a folder typed in one
    // form protects the folder the disk spells in the other.
    if (!standardPath.empty() && !protectedPaths.empty()) {
        const std::string nfcP = Normalization::nfc(p);
        const std::string nfcStandard = Normalization::nfc(standard);
        for (const fs::path& entry : ScanAll::protectedEntries(protectedPaths, home))
            for (const std::string* form : {&p, &standard, &nfcP, &nfcStandard})
                if (isAtOrUnder(*form, entry.native()) || isAtOrUnder(entry.native(), *form))
                    return refuse(kProtectedBySettings);
    }

    // Outside the home folder (the home folder itself included). An empty home or "/" leaves
    // nothing inside, never everything.
    const bool insideHome = !h.empty() && h != "/" && Text::startsWith(p, h + "/");
    if (!insideHome) {
        const std::string temp = tempRoot.empty() ? std::string() : folders.resolveExistingPrefix(tempRoot).native();
        if (isOwnTempEntry(p, temp, h) || isInstallerApp(verdict.path, folders)) return verdict;
        return refuse(kOutsideHome);
    }

    std::vector<std::string> components;
    for (auto& part : Text::split(std::string_view(p).substr(h.size() + 1), '/'))
        if (!part.empty()) components.push_back(std::move(part));

    // A main folder of the home (the Trash included), apart from a few caches, and a personal
    // folder of the desktop's wherever it lies.
    if (components.size() == 1 && topLevelCaches().count(components[0]) == 0) return refuse(kMainFolder);
    for (const fs::path& folder : personalFolders)
        if (p == folder.native()) return refuse(kMainFolder);
    // The Trash folder stands for the home's main ".Trash" folder: its entries may go, but not
    // the Trash itself, its files/ and info/ folders, or a folder that holds it.
    const std::string trash = folders.resolveExistingPrefix(Trash::folder(home)).native();
    if (Paths::isStrictlyUnder(trash, h) &&
        (p == trash || p == trash + "/files" || p == trash + "/info" || Paths::isStrictlyUnder(trash, p)))
        return refuse(kMainFolder);
    // The user's cache folder stands where ~/Library/Caches stands on a Mac: its entries may
    // go, not the folder itself nor a folder that holds it.
    const std::string cache = folders.resolveExistingPrefix(SystemPaths::cacheHome(home)).native();
    if (Paths::isStrictlyUnder(cache, h) && (p == cache || Paths::isStrictlyUnder(cache, p))) return refuse(kMainFolder);
    // A main folder of ~/Library.
    if (components.size() == 2 && components[0] == "Library") return refuse(kLibraryFolder);
    // Personal data under ~/Library.
    if (components.size() >= 2 && components[0] == "Library") {
        std::string sub = components[1];
        for (size_t i = 2; i < components.size(); ++i) sub += "/" + components[i];
        for (const auto& entry : forbiddenLibrary())
            if (isAtOrUnder(sub, entry)) return refuse("korunan kişisel veri (" + entry + ")");
    }

    // Photo and music libraries, at or inside the package, in any letter case.
    const std::string lower = Text::asciiLower(p);
    if (Text::endsWith(lower, ".photoslibrary") || Text::contains(lower, ".photoslibrary/"))
        return refuse(kPhotoLibrary);
    if (Text::endsWith(lower, ".musiclibrary") || Text::contains(lower, ".musiclibrary/"))
        return refuse(kMusicLibrary);

    // Media an editing project uses, and every folder above it; both the resolved and the
    // written form of the path are tried.
    for (const auto& ref : refs)
        if (isAtOrUnder(ref, p) || isAtOrUnder(ref, standard)) return refuse(kReferencedMedia);

    // Before the name rules: a git repository is source code whatever its name, even a clone
    // that happens to be called "build" or sits inside node_modules, or a bare repository
    // (a backup or mirror) that has no ".git" entry at all.
    if (isRepository(p)) return refuse(kGitRepository);

    // A folder whose contents tools rebuild.
    if (rebuildableNames().count(Paths::lastComponent(standardPath)) != 0) return verdict;
    // Anything inside a dependency folder.
    for (const auto& component : components)
        if (component == "node_modules") return verdict;

    // A folder directly holding a git repository.
    if (auto name = entryHoldingGit(p)) return refuse("içinde git deposu var (" + *name + ")");

    return verdict;
}
