#include "uninstaller/AppInventory.h"

#include "engine/AppSettings.h"
#include "engine/BundleInfo.h"
#include "engine/Git.h"
#include "engine/RunningApps.h"
#include "engine/SafetyGuard.h"
#include "engine/UserApplications.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace AppInventory {

namespace {

struct TraceFolder {
    std::string_view folder;
    std::string_view kind;
};

constexpr std::array<TraceFolder, 11> kTraceFolders{{
    {"Application Support", "Uygulama verisi"},
    {"Caches", "Önbellek"},
    {"Containers", "Sandbox verisi"},
    {"Preferences", "Ayarlar"},
    {"Saved Application State", "Pencere durumu"},
    {"HTTPStorages", "Web verisi"},
    {"WebKit", "Web verisi"},
    {"Logs", "Kayıtlar"},
    {"Application Scripts", "Betikler"},
    {"LaunchAgents", "Arka plan görevi"},
    {"Cookies", "Çerezler"},
}};

constexpr std::array<TraceFolder, 3> kNameFolders{{
    {"Application Support", "Uygulama verisi"},
    {"Caches", "Önbellek"},
    {"Logs", "Kayıtlar"},
}};

constexpr std::array<std::string_view, 3> kSuffixes = {".savedstate", ".plist", ".binarycookies"};

// Entries of the user's icon themes looked at per application.
constexpr int kIconEntryCap = 20'000;

// The user's own home, as the system reports it (not a scanner's).
fs::path userHome() {
    const char* h = std::getenv("HOME");
    return Paths::standardize(h != nullptr && h[0] == '/' ? h : "/");
}

void addLoaded(const fs::path& url, std::vector<InstalledApp>& out) {
    auto app = load(url);
    if (app && !isProtected(app->url, app->bundleID)) out.push_back(std::move(*app));
}

struct Record {
    std::string kind;
    bool byName;
};

// A repository at or below `path`, or a work tree holding it inside the home (a dotfiles
// repository of ~/.config): the user's source, whatever the folder is called.
bool inOrAroundRepository(const fs::path& path, const fs::path& home) {
    if (Git::repositoryAtOrBelow(path)) return true;
    const auto tree = Git::workTreeAbove(path);
    return tree && Paths::isUnder(*tree, Paths::resolveExistingPrefix(home));
}

// The traces that pass the protection rules, measured, largest first.
std::vector<Leftover> measured(const std::map<fs::path, Record>& found, const SafetyGuard& guard, const Scanner& scanner) {
    std::vector<Leftover> out;
    for (const auto& [url, record] : found) {
        if (guard.check(url)) continue;
        out.push_back(Leftover{url, scanner.dirSize(url), record.kind, record.byName});
    }
    sortLeftovers(out);
    return out;
}

// Where a Linux application leaves its data, by the folder's label.
struct UserDataFolder {
    fs::path folder;
    std::string_view kind;
};

// Folders of the configuration, data, cache and state folders that the desktop or many
// programs share, whatever application they are named like (lower-cased; a trailing "*" takes
// any rest).
constexpr std::array<std::string_view, 40> kSharedFolders = {
    "keyrings", "dconf", "applications", "icons", "fonts", "fontconfig", "systemd", "autostart", "git",
    "gtk-*", "pulse", "pipewire", "wireplumber", "mimeapps.list", "*-mimeapps.list", "mime", "menus",
    "desktop-directories", "themes", "sounds", "trash", "flatpak", "user-dirs.dirs", "user-dirs.locale",
    "environment.d", "xdg-desktop-portal*", "gvfs-metadata", "recently-used.xbel", "dbus-1", "thumbnails",
    "mesa_shader_cache*", "nvidia", "gnome-session", "gnome-shell", "session", "sessions", "kwalletd",
    "gnupg", "ssh", "qtproject"};

bool isSharedFolder(const std::string& lowered) {
    for (std::string_view name : kSharedFolders) {
        if (name.front() == '*' ? Text::endsWith(lowered, name.substr(1))
            : name.back() == '*' ? Text::startsWith(lowered, name.substr(0, name.size() - 1))
                                 : lowered == name)
            return true;
    }
    return false;
}

bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The icon files an entry's Icon names below the user's `icons` folder: the path itself when
// it is a regular file there, else every file of the hicolor theme (any size, any category),
// where applications put their own icons, whose name without extension is the icon name. Other
// themes' icons belong to the theme; an icon another program shows too is not this one's.
void addIcons(const InstalledApp& app, const std::string& icon, const fs::path& icons, const InstalledPrograms& programs,
              std::map<fs::path, Record>& found) {
    if (icon.empty() || programs.otherShowsIcon(app.url, icon)) return;
    if (icon.front() == '/') {
        const fs::path path = Paths::standardize(icon);
        if (Paths::isStrictlyUnder(path, icons) && isRegularFile(path)) found.emplace(path, Record{"Simge", false});
        return;
    }
    int seen = 0;
    Directory::walk(icons / "hicolor", [&](const fs::path& path, const struct stat& st) {
        if (++seen > kIconEntryCap) return Directory::Step::stop;
        if (S_ISREG(st.st_mode) && Paths::stem(path) == icon) found.emplace(path, Record{"Simge", false});
        return Directory::Step::next;
    });
}

// The traces of an AppImage or application folder: the desktop entry that starts it, the icons
// that entry names, and the folders of the user's configuration, data, cache and state folders
// named like its identifier (or, matched by name, like its name or file name) that nothing
// else may use. An identifier that came from the file name, for want of a desktop entry, is a
// name.
void userApplicationTraces(const InstalledApp& app, const fs::path& home, const InstalledPrograms& programs,
                           std::map<fs::path, Record>& found) {
    const auto user = UserApplications::find(app.url, home);
    const fs::path data = SystemPaths::dataHome(home);
    const bool fromEntry = user && user->desktopEntry;
    if (fromEntry) {
        if (isRegularFile(*user->desktopEntry)) found.emplace(*user->desktopEntry, Record{"Başlatıcı", false});
        addIcons(app, user->icon, data / "icons", programs, found);
    }
    // Without every Flatpak installation read, any folder may be a Flatpak's.
    if (!programs.flatpakKnown) return;
    const std::string id = Text::lower(app.bundleID);
    const std::set<std::string> names = {Text::lower(app.name),
                                         Text::lower(UserApplications::nameFromFileName(Paths::lastComponent(app.url)))};
    const UserDataFolder folders[] = {
        {SystemPaths::configHome(home), "Ayarlar"},
        {data, "Uygulama verisi"},
        {SystemPaths::cacheHome(home), "Önbellek"},
        {SystemPaths::stateHome(home), "Durum verisi"},
    };
    for (const auto& [folder, kind] : folders) {
        for (const auto& e : Directory::entries(folder)) {
            const std::string lowered = Text::lower(e.name);
            const bool byId = lowered == id;
            if (!byId && names.count(lowered) == 0) continue;
            if (isSharedFolder(lowered) || programs.otherGoesBy(app.url, lowered)) continue;
            const fs::path path = folder / e.name;
            if (inOrAroundRepository(path, home)) continue;
            found.emplace(path, Record{std::string(kind), !(byId && fromEntry)});
        }
    }
}

InstalledApp fromUserApplication(const UserApplication& user) {
    InstalledApp app;
    app.url = user.path;
    app.name = user.name;
    app.bundleID = user.identifier;
    app.kind = InstalledApp::Kind::userApplication;
    return app;
}

}  // namespace

std::optional<InstalledApp> load(const fs::path& url) {
    // Anything else than a bundle counts only when it is one of the user's own Linux
    // applications, the ones the list shows (a dropped AppImage, say).
    if (Paths::extension(url) != "app") {
        const auto user = UserApplications::find(url, userHome());
        return user ? std::optional<InstalledApp>(fromUserApplication(*user)) : std::nullopt;
    }
    const BundleInfo info = BundleInfo::read(url);
    if (!info.identifier) return std::nullopt;
    InstalledApp app;
    app.url = url;
    app.name = info.displayName ? *info.displayName : info.name ? *info.name : Paths::stem(url);
    app.bundleID = *info.identifier;
    // No search index on this platform knows a last use.
    return app;
}

std::vector<InstalledApp> list() {
    std::vector<InstalledApp> out;
    const fs::path home = userHome();
    for (const fs::path& root : {SystemPaths::system("/Applications"), home / "Applications"}) {
        for (const auto& e : Directory::entries(root)) {
            if (Text::startsWith(e.name, ".")) continue;
            const fs::path url = root / e.name;
            if (Text::endsWith(e.name, ".app")) {
                addLoaded(url, out);
            } else if (e.kind == Directory::Kind::directory) {
                for (const auto& inner : Directory::entries(url))
                    if (Text::endsWith(inner.name, ".app")) addLoaded(url / inner.name, out);
            }
        }
    }
    for (const auto& user : UserApplications::list(home)) {
        InstalledApp app = fromUserApplication(user);
        if (!isProtected(app.url, app.bundleID)) out.push_back(std::move(app));
    }
    return out;
}

bool isProtected(const fs::path& url, const std::string& bundleID) {
    const std::string id = Text::lower(bundleID);
    if (Text::startsWith(id, "com.apple.")) return true;
    if (Text::startsWith(url.native(), "/System/") || Paths::isStrictlyUnder(url, SystemPaths::system("/System")))
        return true;
    // This program itself, also when it runs as an AppImage.
    const char* ownAppImage = std::getenv("APPIMAGE");
    if (ownAppImage != nullptr && ownAppImage[0] == '/' && Paths::standardize(ownAppImage) == Paths::standardize(url))
        return true;
    return id == ownBundleID;
}

std::vector<RunningApps::Instance> instances(const InstalledApp& app) {
    if (app.kind == InstalledApp::Kind::userApplication) return UserApplications::instances(app.url);
    return RunningApps::instances(app.bundleID);
}

std::optional<std::chrono::system_clock::time_point> guessLastUsed(const InstalledApp& app) {
    if (app.kind == InstalledApp::Kind::userApplication) {
        if (!UserApplications::instances(app.url).empty()) return std::chrono::system_clock::now();
    } else {
        for (const auto& running : RunningApps::current())
            if (running.identifier == app.bundleID) return std::chrono::system_clock::now();
    }
    std::optional<std::chrono::system_clock::time_point> latest;
    for (const auto& l : app.leftovers) {
        struct stat st {};
        if (::lstat(l.url.c_str(), &st) != 0) continue;
        const auto date = ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (!latest || date > *latest) latest = date;
    }
    return latest;
}

SafetyGuard standardGuard(const fs::path& home) {
    const ScanConfig stored = AppSettings::storedSnapshot(home);
    return SafetyGuard::standard(home, stored.bases, stored.protectedPaths);
}

TraceRules TraceRules::standard() {
    const fs::path home = userHome();
    return TraceRules{standardGuard(home), InstalledPrograms::read(home)};
}

std::optional<std::string> refusal(const fs::path& trace, const SafetyGuard& guard, fs::path& judged) {
    const auto verdict = guard.judge(trace);
    judged = verdict.path;
    if (verdict.reason) return verdict.reason;
    if (inOrAroundRepository(verdict.path, guard.home)) return std::string("git deposu (kaynak kod)");
    return std::nullopt;
}

std::vector<Leftover> leftovers(const InstalledApp& app, const Scanner& scanner) {
    return leftovers(app, scanner, TraceRules::standard());
}

std::vector<Leftover> leftovers(const InstalledApp& app, const Scanner& scanner, const TraceRules& rules) {
    const fs::path home = userHome();
    const fs::path library = home / "Library";
    const std::string id = Text::lower(app.bundleID);
    const SafetyGuard& guard = rules.guard;

    std::map<fs::path, Record> found;
    if (app.kind == InstalledApp::Kind::userApplication) {
        userApplicationTraces(app, home, rules.programs, found);
        return measured(found, guard, scanner);
    }

    for (const auto& row : kTraceFolders) {
        const fs::path folder = library / std::string(row.folder);
        for (const auto& e : Directory::entries(folder)) {
            std::string key = Text::lower(e.name);
            for (auto suffix : kSuffixes)
                if (Text::endsWith(key, suffix)) key.resize(key.size() - suffix.size());
            bool match = key == id;
            if (!match && Text::startsWith(key, id + ".")) match = key.find('.', id.size() + 1) == std::string::npos;
            if (match) found.emplace(folder / e.name, Record{std::string(row.kind), false});
        }
    }

    const fs::path groups = library / "Group Containers";
    for (const auto& e : Directory::entries(groups))
        if (Text::endsWith(Text::lower(e.name), "." + id)) found.emplace(groups / e.name, Record{"Paylaşılan veri", false});

    const std::set<std::string> names = {Text::lower(app.name), Text::lower(Paths::stem(app.url))};
    for (const auto& row : kNameFolders) {
        const fs::path folder = library / std::string(row.folder);
        for (const auto& e : Directory::entries(folder))
            if (names.count(Text::lower(e.name)) > 0) found.emplace(folder / e.name, Record{std::string(row.kind), true});
    }

    return measured(found, guard, scanner);
}

void sortLeftovers(std::vector<Leftover>& leftovers) {
    std::stable_sort(leftovers.begin(), leftovers.end(), [](const Leftover& a, const Leftover& b) { return a.bytes > b.bytes; });
}

void sortBySize(std::vector<InstalledApp>& apps) {
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return a.totalBytes() > b.totalBytes(); });
}

void sortByIdle(std::vector<InstalledApp>& apps, std::chrono::system_clock::time_point now) {
    const auto idle = [now](const InstalledApp& a) { return a.daysUnused(now).value_or(9999); };
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp& a, const InstalledApp& b) { return idle(a) > idle(b); });
}

}  // namespace AppInventory
