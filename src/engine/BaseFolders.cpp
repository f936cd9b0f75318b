/*
 * Turns the folder entries of the settings into paths that exist on disk. An entry is tried as
 * typed first; the default names then also match the desktop's own folder or aliases found by
 * listing the home. resolve() keeps that order and drops repeated paths within one entry, and
 * resolveAll() joins the results.
 */
#include "engine/BaseFolders.h"

#include "platform/Directory.h"
#include "platform/Normalization.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace BaseFolders {

namespace {

struct DefaultEntry {
    std::string_view entry;
    std::vector<std::string_view> names;  // lower case, the entry's own name first
};

// The default entries and the home entries (any case) each stands for.
const std::vector<DefaultEntry>& defaults() {
    // Allocated once and never freed, so the table stays readable even while static objects are
    // destroyed at exit.
    static const auto* table = new std::vector<DefaultEntry>{
        {"Documents", {"documents"}},
        {"Developer", {"developer", "dev", "repos", "workspace", "git"}},
        {"Projects", {"projects"}},
        {"code", {"code"}},
        {"src", {"src"}},
        {"Desktop", {"desktop"}},
    };
    return *table;
}

// The error_code form does not throw for a failed lookup; a path that cannot be examined counts as
// absent.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

std::vector<fs::path> resolve(const std::string& entry, const fs::path& home) {
    // Joining an empty entry to the home would name the home itself, so it ends here.
    if (entry.empty()) return {};
    if (entry == "~" || entry.starts_with("~/")) {
        const fs::path p = Normalization::spelledOnDisk(Paths::expandTilde(entry, home));
        return present(p) ? std::vector<fs::path>{p} : std::vector<fs::path>{};
    }
    // A typed name finds its folder in either Unicode normalisation form.
    const fs::path typed = Normalization::spelledOnDisk(entry.starts_with('/') ? fs::path(entry) : home / entry);
    std::vector<fs::path> out;
    if (present(typed)) out.push_back(typed);
    // The desktop's own documents and desktop folders (~/Belgeler, ~/Masaüstü).
    if (entry == "Documents" || entry == "Desktop") {
        const UserDirs dirs = UserDirs::of(home);
        const fs::path mapped = entry == "Documents" ? dirs.documents : dirs.desktop;
        if (mapped != typed && present(mapped)) out.push_back(mapped);
    }

    const auto row = std::find_if(defaults().begin(), defaults().end(),
                                  [&](const DefaultEntry& d) { return d.entry == entry; });
    // The table is matched by exact spelling: "Developer" brings in its aliases, a typed "dev"
    // only itself.
    if (row == defaults().end()) return out;
    std::vector<std::string> matches;
    for (const auto& e : Directory::entries(home)) {
        if (e.name.starts_with('.')) continue;
        const std::string lowered = Text::asciiLower(e.name);
        if (std::find(row->names.begin(), row->names.end(), lowered) != row->names.end()) matches.push_back(e.name);
    }
    std::sort(matches.begin(), matches.end());  // listing order is the file system's; keep runs alike
    for (const auto& name : matches) {
        const fs::path p = Paths::standardize(home / name);
        // The listing usually finds the typed folder again; the search keeps it single. For
        // "Developer", folders Git and dev are both added, Git first by byte order.
        if (std::find(out.begin(), out.end(), p) == out.end() && present(p)) out.push_back(p);
    }
    return out;
}

// Results follow the order of the entries and are not compared across them, so a folder reached by
// two entries appears twice.
std::vector<fs::path> resolveAll(const std::vector<std::string>& entries, const fs::path& home) {
    std::vector<fs::path> out;
    for (const auto& entry : entries)
        for (auto& p : resolve(entry, home)) out.push_back(std::move(p));
    return out;
}

}  // namespace BaseFolders
