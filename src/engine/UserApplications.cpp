/*
 * Finds the applications a user keeps in a few folders of the home folder, and the processes
 * running from one of them. Listing first reads the desktop entries, then holds each folder entry
 * against them: an AppImage file counts by itself, a folder only through an entry that starts a
 * program inside it. The lookup by path filters that same list, while the process search needs
 * only a path and reads no desktop entries. Nothing is kept between calls.
 */
#include "engine/UserApplications.h"

#include "engine/DesktopEntry.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ProcFs.h"
#include "platform/ProcessTable.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace UserApplications {

namespace {

// Kept in lower case, since nameFromFileName lower-cases a part before searching here.
constexpr std::array<std::string_view, 12> kArchitectures = {"x86_64", "x86-64", "amd64", "x64",   "i386",  "i686",
                                                             "aarch64", "arm64", "armhf", "armv7l", "x86",  "universal"};

bool isAppImageName(std::string_view name) { return Text::endsWith(Text::asciiLower(name), ".appimage"); }

// Only the start is examined: "1.2.3", "v2" and also "3d" pass, while "v" and "vim" do not.
bool looksLikeVersion(std::string_view part) {
    if (part.empty()) return false;
    if (part.front() >= '0' && part.front() <= '9') return true;
    return part.size() > 1 && (part.front() == 'v' || part.front() == 'V') && part[1] >= '0' && part[1] <= '9';
}

struct Launcher {
    fs::path file;
    DesktopEntry entry;
    std::vector<fs::path> programs;  // Exec's program and TryExec, as paths
};

std::vector<Launcher> launchers(const fs::path& home) {
    std::vector<Launcher> out;
    const fs::path folder = SystemPaths::dataHome(home) / "applications";
    std::vector<std::string> names;
    for (const auto& e : Directory::entries(folder))
        if (e.kind == Directory::Kind::file && Text::endsWith(e.name, ".desktop")) names.push_back(e.name);
    std::sort(names.begin(), names.end());  // the same entry wins on every run
    for (const auto& name : names) {
        auto entry = DesktopEntry::read(folder / name);
        if (!entry) continue;
        Launcher l{folder / name, std::move(*entry), {}};
        // Either key may lead to the application. A value that programPath cannot place is
        // skipped, and an entry left with no program is dropped because it could match nothing.
        for (const std::string& program : {DesktopEntry::program(l.entry.exec), l.entry.tryExec})
            if (auto p = programPath(program, home)) l.programs.push_back(std::move(*p));
        if (!l.programs.empty()) out.push_back(std::move(l));
    }
    return out;
}

// Whether `program` is the application at `app` (a file) or lies inside it (a folder),
// compared as written and with links resolved.
bool starts(const fs::path& program, const fs::path& app, bool folder) {
    // The second pair catches a link: ~/.local/bin/zed pointing into ~/Applications/Zed matches
    // only once resolved.
    const fs::path forms[][2] = {{program, app}, {Paths::resolveExistingPrefix(program), Paths::resolveExistingPrefix(app)}};
    for (const auto& [p, a] : forms)
        if (folder ? Paths::isStrictlyUnder(p, a) : p == a) return true;
    return false;
}

// Whether the folder `app` is the program's own: named like the program or like the entry's
// application ("Zed" for bin/zed or for an entry named Zed), versions and case aside. A folder
// of many programs (~/Applications/tools) that merely holds the one an entry starts is not.
bool ownFolder(const fs::path& app, const fs::path& program, const DesktopEntry& entry) {
    // The folder and program names are cut at a version, so "blender-4.1-linux-x64" matches the
    // program "blender". The entry's own name is compared whole, ignoring only case.
    const std::string folder = Text::asciiLower(nameFromFileName(Paths::lastComponent(app)));
    for (const std::string& name : {nameFromFileName(Paths::lastComponent(program)), entry.name})
        if (!name.empty() && Text::asciiLower(name) == folder) return true;
    return false;
}

// The first match in file-name order wins. The result points into `all`, which must outlive it
// unchanged. A file needs no ownFolder test, because the program is then the file itself.
const Launcher* launcherOf(const std::vector<Launcher>& all, const fs::path& app, bool folder) {
    for (const auto& l : all)
        for (const auto& program : l.programs)
            if (starts(program, app, folder) && (!folder || ownFolder(app, program, l.entry))) return &l;
    return nullptr;
}

// Gives no value for anything that is not an application: hidden names, ".app" names, files that
// are not AppImages, and folders without a launcher.
std::optional<UserApplication> describe(const fs::path& path, Directory::Kind kind, const std::vector<Launcher>& all) {
    const std::string fileName = Paths::lastComponent(path);
    if (fileName.empty() || fileName.front() == '.' || Text::endsWith(fileName, ".app")) return std::nullopt;
    const bool folder = kind == Directory::Kind::directory;
    if (!folder && !(kind == Directory::Kind::file && isAppImageName(fileName))) return std::nullopt;
    const Launcher* launcher = launcherOf(all, path, folder);
    if (folder && launcher == nullptr) return std::nullopt;  // a folder is an application only by its entry
    UserApplication app;
    app.path = path;
    // Without a launcher, "Foo-1.2.AppImage" gets "Foo" as both name and identifier. With one, the
    // identifier comes from the entry's file name, and the name falls back to the file only when
    // the entry has none.
    const std::string fromFile = nameFromFileName(fileName);
    app.name = launcher != nullptr && !launcher->entry.name.empty() ? launcher->entry.name : fromFile;
    app.identifier = launcher != nullptr ? Paths::stem(launcher->file) : fromFile;
    if (launcher != nullptr) {
        app.desktopEntry = launcher->file;
        app.icon = launcher->entry.icon;
    }
    return app;
}

}  // namespace

// A bare name is taken to lie in ~/.local/bin, with no PATH search and no check that it exists. A
// relative path holding a slash gives no value, as there is no folder to start it from.
std::optional<fs::path> programPath(const std::string& program, const fs::path& home) {
    if (program.empty()) return std::nullopt;
    if (program.front() == '/') return Paths::standardize(program);
    if (program.find('/') == std::string::npos) return home / ".local/bin" / program;
    return std::nullopt;
}

std::vector<fs::path> folders(const fs::path& home) {
    const fs::path h = Paths::standardize(home);
    return {h / "Applications", h / ".local/bin", h / "AppImages"};
}

std::vector<UserApplication> list(const fs::path& home) {
    std::vector<UserApplication> out;
    // Read once for the whole listing; describe keeps only copies of what it takes from it.
    const auto all = launchers(Paths::standardize(home));
    for (const fs::path& folder : folders(home))
        for (const auto& e : Directory::entries(folder))
            if (auto app = describe(folder / e.name, e.kind, all)) out.push_back(std::move(*app));
    return out;
}

// Only the application's own path matches, so a file inside an application folder finds nothing.
// Each call builds the whole list again.
std::optional<UserApplication> find(const fs::path& path, const fs::path& home) {
    const fs::path p = Paths::standardize(path);
    for (auto& app : list(home))
        if (app.path == p) return std::move(app);
    return std::nullopt;
}

std::string nameFromFileName(std::string_view fileName) {
    std::string base(fileName);
    if (isAppImageName(base)) base.resize(base.size() - std::string_view(".AppImage").size());
    // Parts separated by "-" or "_": the name ends before the first part (after the first)
    // that is a version or an architecture.
    std::size_t start = 0;
    // The first part is never tested, so "7zip-23" keeps "7zip" although it starts with a digit.
    bool first = true;
    // Runs one step past the end so that the last part is tested too. In "Foo-Bar-1.2.3-x86_64"
    // the part "1.2.3" starts at 8, and cutting to length 7 drops its separator as well, leaving
    // "Foo-Bar".
    for (std::size_t i = 0; i <= base.size(); ++i) {
        if (i < base.size() && base[i] != '-' && base[i] != '_') continue;
        const std::string part = Text::asciiLower(std::string_view(base).substr(start, i - start));
        if (!first && (looksLikeVersion(part) ||
                       std::find(kArchitectures.begin(), kArchitectures.end(), part) != kArchitectures.end())) {
            base.resize(start - 1);
            break;
        }
        first = false;
        start = i + 1;
    }
    // Nothing is left of names such as ".AppImage" or "-1.2"; the whole file name then serves, so
    // a non-empty file name never yields an empty name.
    return base.empty() ? std::string(fileName) : base;
}

std::vector<RunningApps::Instance> instances(const fs::path& app) {
    const fs::path given = Paths::standardize(app);
    const fs::path resolved = Paths::resolveExistingPrefix(app);
    // Compares the path as written with both forms of the application, then resolved, so a link on
    // either side does not hide a running process.
    const auto matches = [&](const fs::path& p) {
        const fs::path standard = Paths::standardize(p);
        return Paths::isUnder(standard, given) || Paths::isUnder(standard, resolved) ||
               Paths::isUnder(Paths::resolveExistingPrefix(standard), resolved);
    };
    std::vector<RunningApps::Instance> out;
    for (const auto& p : ProcessTable::currentUser()) {
        bool runs = matches(p.exe);
        if (!runs) {
            // A running AppImage usually executes from a temporary mount, so its executable path
            // does not lead back to the file; its runtime puts the file's path in APPIMAGE. Child
            // processes that inherit the variable count as well.
            const auto appImage = ProcessTable::environmentValue(p.pid, "APPIMAGE");
            runs = appImage && !appImage->empty() && appImage->front() == '/' && matches(*appImage);
        }
        if (!runs) continue;
        // The start time goes with the pid because the system reuses pids; a process that cannot
        // be identified is left out.
        if (const auto who = ProcFs::identify(p.pid)) out.push_back(RunningApps::Instance{p.pid, who->start});
    }
    return out;
}

}  // namespace UserApplications
