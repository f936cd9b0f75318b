/*
 * Collects program names from applications, desktop entries, executable folders and Flatpak IDs,
 * then answers whether a name or an icon belongs to something other than a given application.
 * read() passes the sources through one Reader, which writes into the result's two multimaps.
 * These keep every pair, so several programs can share a name and the order of the sources does
 * not affect an answer. The lookups share other(), which compares the stored paths with the
 * application's own.
 */
#include "engine/InstalledPrograms.h"

#include "engine/DesktopEntry.h"
#include "engine/FlatpakInstallations.h"
#include "engine/UserApplications.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Empty labels are dropped before callers count them, so "org..viewer" has two labels, not three.
std::vector<std::string> labels(std::string_view name) {
    std::vector<std::string> out;
    for (auto& part : Text::split(name, '.'))
        if (!part.empty()) out.push_back(std::move(part));
    return out;
}

// A variable's list of absolute folders ("a:b:c"); relative entries are skipped.
std::vector<std::string> folderList(const char* variable, std::string_view fallback) {
    // An unset and an empty variable both take the fallback. One that holds nothing but relative
    // entries does not: it gives an empty list.
    const char* value = std::getenv(variable);
    std::vector<std::string> out;
    for (auto& entry : Text::split(value != nullptr && value[0] != '\0' ? std::string_view(value) : fallback, ':'))
        if (!entry.empty() && entry.front() == '/') out.push_back(std::move(entry));
    return out;
}

// Holds a reference to the result being filled, so it must not outlive that object.
struct Reader {
    fs::path home;
    InstalledPrograms& out;

    // An empty program path is still recorded, since other() reads it as belonging to something
    // else; only an empty name is dropped.
    void add(const std::string& name, const fs::path& program) {
        if (!name.empty()) out.byName.emplace(Text::lower(name), program);
    }
    static fs::path resolved(const std::optional<fs::path>& program) {
        return program ? Paths::resolveExistingPrefix(*program) : fs::path();
    }

    // Every entry of one applications folder; `user` entries resolve a bare program name in
    // the user's own program folder, system ones do not.
    void entries(const fs::path& folder, bool user) {
        for (const auto& e : Directory::entries(folder)) {
            if (!Text::endsWith(e.name, ".desktop")) continue;
            const auto entry = DesktopEntry::read(folder / e.name);
            if (!entry) continue;
            const std::string execProgram = DesktopEntry::program(entry->exec);
            // TryExec stands in only when Exec yields no program.
            const std::string& program = !execProgram.empty() ? execProgram : entry->tryExec;
            // A system entry that starts plain "viewer" gets an empty path, while
            // "/usr/bin/viewer" is stored with its links resolved.
            const fs::path path =
                user ? resolved(UserApplications::programPath(program, home))
                     : (!program.empty() && program.front() == '/' ? Paths::resolveExistingPrefix(program) : fs::path());
            const std::string id = Paths::stem(folder / e.name);
            add(id, path);
            // From three labels up the last one is added as well: "org.example.viewer" also gives
            // "viewer", but "my.tool" is recorded only whole.
            if (const auto parts = labels(id); parts.size() >= 3) add(parts.back(), path);
            add(entry->name, path);
            // Both program names are recorded against the one path chosen above, even where Exec
            // and TryExec differ.
            for (const std::string& p : {execProgram, entry->tryExec}) add(Paths::lastComponent(fs::path(p)), path);
            if (!entry->icon.empty()) out.byIcon.emplace(entry->icon, path);
        }
    }

    // The executables of one $PATH folder.
    void executables(const fs::path& folder) {
        for (const auto& e : Directory::entries(folder)) {
            if (e.kind != Directory::Kind::file && e.kind != Directory::Kind::symlink) continue;
            struct stat st {};
            const fs::path path = folder / e.name;
            // stat follows links, so a link counts when its target is a regular file, and a
            // dangling one is skipped. One execute bit, whether for owner, group or others, is
            // enough.
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) continue;
            // The name is the link's own, but the path is its target, so a link into an
            // application's folder counts as part of that application.
            add(e.name, Paths::resolveExistingPrefix(path));
        }
    }
};

// True as soon as one program under the key has no path or lies outside the application in both
// its resolved and its given form. For /home/u/Apps/foo, a program at /home/u/Apps/foo/bin/foo is
// its own, while /usr/bin/foo makes the answer true. A key nobody uses gives an empty range and
// false.
bool other(const std::multimap<std::string, fs::path>& map, const fs::path& app, const std::string& key) {
    const fs::path own = Paths::resolveExistingPrefix(app);
    const fs::path given = Paths::standardize(app);
    const auto [first, last] = map.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const fs::path& program = it->second;
        if (program.empty() || !(Paths::isUnder(program, own) || Paths::isUnder(program, given))) return true;
    }
    return false;
}

}  // namespace

InstalledPrograms InstalledPrograms::read(const fs::path& home) {
    InstalledPrograms programs;
    const fs::path h = Paths::standardize(home);
    Reader reader{h, programs};

    for (const auto& app : UserApplications::list(h)) {
        const fs::path path = Paths::resolveExistingPrefix(app.path);
        reader.add(app.name, path);
        reader.add(app.identifier, path);
        reader.add(UserApplications::nameFromFileName(Paths::lastComponent(app.path)), path);
    }
    reader.entries(SystemPaths::dataHome(h) / "applications", true);

    std::set<fs::path> shares;
    for (const auto& dir : folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) shares.insert(SystemPaths::system(dir));
    // The default folders are added even when the variable leaves them out, so their programs are
    // still seen. The set keeps a folder named twice from being read twice.
    for (const char* dir : {"/usr/local/share", "/usr/share"}) shares.insert(SystemPaths::system(dir));
    // Without a list the exported entries are skipped here. installedApps() below asks for the
    // same list again, and its missing value is what clears flatpakKnown.
    if (const auto installations = FlatpakInstallations::folders(h))
        for (const auto& installation : *installations) shares.insert(installation / "exports/share");
    for (const auto& share : shares) reader.entries(share / "applications", false);

    for (const auto& dir : folderList("PATH", "/usr/local/bin:/usr/bin:/bin")) {
        const fs::path folder = Paths::standardize(dir);
        reader.executables(Paths::isUnder(folder, h) ? folder : SystemPaths::system(dir));
    }

    const auto flatpaks = FlatpakInstallations::installedApps(h);
    // When this is false no Flatpak name has been recorded, so a lookup that finds nothing proves
    // nothing about Flatpaks; callers need to check the flag as well.
    programs.flatpakKnown = flatpaks.has_value();
    if (flatpaks) {
        for (const auto& id : *flatpaks) {
            // The empty path makes a Flatpak's name count as another program's for whichever
            // application is asked about.
            reader.add(id, {});
            if (const auto parts = labels(id); parts.size() >= 3) reader.add(parts.back(), {});
        }
    }
    return programs;
}

// The match is exact and add() lower-cases its keys, so a name passed with capitals would find
// nothing.
bool InstalledPrograms::otherGoesBy(const fs::path& app, std::string_view loweredName) const {
    return other(byName, app, std::string(loweredName));
}

// Icon keys are stored as the entry spells them, so this lookup is case-sensitive and must not be
// given a lower-cased value.
bool InstalledPrograms::otherShowsIcon(const fs::path& app, std::string_view icon) const {
    return other(byIcon, app, std::string(icon));
}
