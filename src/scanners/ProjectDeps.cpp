// Dependency folders of idle projects: installed packages, virtual environments and tool
// caches that one command brings back (node_modules, venv, Pods, target, ...), offered once a
// project's sources have not changed for the configured number of days. Source code is never
// offered; the note names the command that restores what was removed.
//
// Inside a git work tree only folders git reports ignored are offered: a committed
// node_modules is the project's source, and deleting it shows as deleted files.
//
// Runs as one scan job on a worker thread (git as a child process, see Git.h); keeps no
// state between calls.
#include "engine/Scanner.h"
#include "engine/Git.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

struct Rule {
    std::string_view dir;
    std::optional<std::string_view> sibling;
    std::string_view tool;
};

constexpr std::array<Rule, 11> kRules{{
    {"node_modules", "package.json", "npm install"},
    {".venv", std::nullopt, "venv'i yeniden kur"},
    {"venv", std::nullopt, "venv'i yeniden kur"},
    {"Pods", "Podfile", "pod install"},
    {"target", "Cargo.toml", "cargo build"},
    {".next", "package.json", "next build"},
    {".nuxt", "package.json", "nuxt build"},
    {".turbo", std::nullopt, "turbo"},
    {".parcel-cache", std::nullopt, "parcel"},
    {".gradle", "settings.gradle", "gradle"},
    {".build", "Package.swift", "swift build"},
}};

constexpr std::array<std::string_view, 4> kNeverDescend = {"build", "dist", "ios", "android"};

struct Found {
    fs::path path;
    std::string_view tool;
};

void search(const fs::path& folder, int depth, std::vector<Found>& found) {
    const auto entries = Directory::list(folder);
    if (!entries) return;
    std::set<std::string> names;
    for (const auto& e : *entries) names.insert(e.name);
    for (const auto& e : *entries) {
        if (e.kind != Directory::Kind::directory) continue;
        const auto rule = std::find_if(kRules.begin(), kRules.end(), [&](const Rule& r) { return r.dir == e.name; });
        if (rule != kRules.end()) {
            const fs::path path = folder / e.name;
            if (Text::contains(e.name, "venv")) {
                struct stat st {};
                if (::lstat((path / "pyvenv.cfg").c_str(), &st) != 0) continue;
            }
            const bool accepted = !rule->sibling || names.count(std::string(*rule->sibling)) > 0 ||
                                  (rule->dir == ".gradle" && names.count("settings.gradle.kts") > 0);
            if (accepted) found.push_back(Found{path, rule->tool});
            continue;
        }
        if (depth <= 1 && !Text::startsWith(e.name, ".") &&
            std::find(kNeverDescend.begin(), kNeverDescend.end(), e.name) == kNeverDescend.end())
            search(folder / e.name, depth + 1, found);
    }
}

}  // namespace

ScanCategory Scanner::scanProjectDeps(const std::vector<fs::path>& projects, int activeDays) const {
    std::vector<ScanItem> items;
    for (const auto& project : projects) {
        const auto age = projectAgeDays(project);
        if (!age || *age < activeDays) continue;
        std::vector<Found> candidates;
        search(project, 0, candidates);
        // Inside a git work tree a dependency folder may be committed source (vendored
        // packages): it is offered only when git reports it ignored.
        std::vector<fs::path> paths;
        for (const auto& c : candidates) paths.push_back(c.path);
        const std::vector<fs::path> found = Git::outsideSource(paths);
        if (found.empty()) continue;
        std::set<std::string> tools;
        for (const auto& c : candidates)
            if (std::find(found.begin(), found.end(), c.path) != found.end()) tools.insert(std::string(c.tool));
        // One measurement for all folders: a file linked into two of them counts once.
        const std::int64_t total = dirSize(found);
        std::vector<std::string> names;
        for (const auto& f : found) names.push_back(Paths::lastComponent(f));
        if (total < 30'000'000) continue;
        const std::vector<std::string> sortedTools(tools.begin(), tools.end());  // a set: ascending
        items.push_back(ScanItem{
            .title = Paths::lastComponent(project),
            .subtitle = Paths::tildeDisplay(project, home) + " · " + std::to_string(*age) + " gündür kod değişmedi · " + Text::join(names, ", "),
            .paths = found,
            .bytes = total,
            .safety = Safety::safe,
            .policy = DeletePolicy::permanent,
            .selected = *age >= 90,
            .cleanVia = CleanVia::paths(),
            .note = "Kaynak koda dokunulmaz. Projeye dönersen " + Text::join(sortedTools, " / ") + " ile geri gelir.",
        });
    }
    sortByBytesDescending(items);
    return ScanCategory{.key = CategoryKey::projectDeps,
                        .name = "Eski projelerin bağımlılıkları",
                        .icon = "shippingbox.and.arrow.backward",
                        .explanation = "Uzun süredir dokunulmayan projelerin node_modules, venv, Pods, target klasörleri. "
                                       "Tek komutla geri yüklenir; 90 günden eski olanlar seçili gelir.",
                        .items = std::move(items)};
}
