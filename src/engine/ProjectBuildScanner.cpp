// Compiled output folders inside the user's projects: one item per project whose outputs
// together are large.
//
// A folder is an output by its name ("build", ".cxx", ...; "build*" directly inside "ios"),
// but that name alone also fits source code (a Java package or a Go package named "build"),
// so a candidate is kept only when nothing says it is source:
// - inside a git work tree, only when git itself reports the folder ignored (a tracked folder
//   is source, whatever its name);
// - never below a folder named "src" or "Sources" of the project, where such a name is a
//   package of the source tree.
// Dependency, version-control and virtual-environment folders are never entered, links are
// never followed, and other file systems are not entered.
//
// Stateless; safe from any thread. Git runs as a child process, once per repository that
// holds candidates.
#include "engine/Scanner.h"

#include "engine/Shell.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

const std::set<std::string> kOutputNames = {"build", "build-release", "DebugSim", ".cxx", ".dart_tool"};
const std::set<std::string> kNeverEntered = {"node_modules", ".git", "Pods", ".venv", "venv", "site-packages"};
const std::set<std::string> kSourceFolders = {"src", "Sources"};
constexpr std::int64_t kMinBytes = 50'000'000;
constexpr double kGitTimeout = 60;

// Git stops looking for a repository at these folders; so do we, to agree with it.
std::vector<fs::path> gitCeilings() {
    std::vector<fs::path> result;
    if (const char* c = std::getenv("GIT_CEILING_DIRECTORIES"))
        for (const auto& entry : Text::split(c, ':'))
            if (!entry.empty() && entry.front() == '/') result.push_back(Paths::resolveExistingPrefix(entry));
    return result;
}

// The work tree above `folder` (a resolved path), found the way git finds it: the nearest
// ancestor holding a ".git" entry.
std::optional<fs::path> enclosingWorkTree(const fs::path& folder) {
    const auto ceilings = gitCeilings();
    for (fs::path dir = folder.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (std::find(ceilings.begin(), ceilings.end(), dir) != ceilings.end()) return std::nullopt;
        struct stat st {};
        if (::lstat((dir / ".git").c_str(), &st) == 0) return dir;
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

// The folders among `rels` (relative to the work tree `root`) that git reports ignored. Any
// failure (no git, not a repository after all, a path git refuses) reports none: an answer
// we cannot read never makes a folder deletable.
std::set<fs::path> ignoredByGit(const fs::path& root, const std::vector<fs::path>& rels) {
    const auto git = Shell::tool("git");
    if (!git) return {};
    ProcessOptions options;
    options.environment.emplace_back("PATH", SystemPaths::childSearchPath());
    // "./" keeps a name that begins with ":" from being read as pathspec magic.
    for (const auto& rel : rels) options.input += "./" + rel.string() + '\0';
    const ProcessResult r =
        Process::run(*git, {"-C", root.string(), "check-ignore", "-z", "--stdin"}, kGitTimeout, options);
    if (!r.launched || r.timedOut || !r.exited || r.exitStatus != 0) return {};
    std::set<fs::path> ignored;
    for (const auto& answer : Text::split(r.output, '\0'))
        if (Text::startsWith(answer, "./")) ignored.insert(answer.substr(2));
    return ignored;
}

// True when a folder between the project and `rel` (its path below the project) is a source
// folder.
bool inSourceTree(const fs::path& rel) {
    const fs::path parent = rel.parent_path();
    return std::any_of(parent.begin(), parent.end(),
                       [](const fs::path& part) { return kSourceFolders.count(part.string()) != 0; });
}

std::string statusText(std::optional<int> age) {
    if (!age) return "kaynak bulunamadı";
    const std::string days = std::to_string(*age);
    if (*age < 30) return "aktif (" + days + " gün)";
    if (*age < 180) return days + " gün önce";
    return "6 ay+ dokunulmamış";
}

}  // namespace

std::vector<fs::path> Scanner::findBuildOutputs(const fs::path& given, const std::set<std::string>& names) {
    const fs::path project = Paths::standardize(given);
    struct stat top {};
    if (::lstat(project.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) return {};
    std::vector<fs::path> found;
    std::set<fs::path> workTreesBelow;  // folders of the project holding a ".git" entry
    Directory::walk(project, [&](const fs::path& path, const struct stat& st) {
        const std::string name = path.filename().string();
        if (name == ".git") workTreesBelow.insert(path.parent_path());
        if (!S_ISDIR(st.st_mode)) return Directory::Step::next;
        if (kNeverEntered.count(name) != 0 || st.st_dev != top.st_dev) return Directory::Step::skipChildren;
        if (names.count(name) != 0 ||
            (Text::startsWith(name, "build") && path.parent_path().filename() == "ios")) {
            found.push_back(path);
            return Directory::Step::skipChildren;
        }
        return Directory::Step::next;
    });
    if (found.empty()) return {};

    std::error_code ec;
    const fs::path resolved = fs::canonical(project, ec);
    if (ec) return {};
    const auto outer = enclosingWorkTree(resolved);

    // Candidates grouped by the work tree that holds them; outside any, they stand as found.
    std::map<fs::path, std::vector<fs::path>> byWorkTree;
    std::set<fs::path> kept;
    for (const fs::path& path : found) {
        const fs::path rel = path.lexically_relative(project);
        if (inSourceTree(rel)) continue;
        std::optional<fs::path> root = outer;
        for (fs::path dir = path.parent_path(); Paths::isUnder(dir, project); dir = dir.parent_path()) {
            if (workTreesBelow.count(dir) != 0) {
                root = dir == project ? resolved : resolved / dir.lexically_relative(project);
                break;
            }
            if (dir == project) break;
        }
        if (root)
            byWorkTree[*root].push_back((resolved / rel).lexically_relative(*root));
        else
            kept.insert(rel);
    }
    for (const auto& [root, rels] : byWorkTree)
        for (const auto& rel : ignoredByGit(root, rels)) kept.insert((root / rel).lexically_relative(resolved));

    std::vector<fs::path> result;
    for (const fs::path& path : found)
        if (kept.count(path.lexically_relative(project)) != 0) result.push_back(path);
    return result;
}

ScanCategory Scanner::scanProjectBuilds(const std::vector<fs::path>& projects, bool buildRunning) const {
    ScanCategory category{
        .key = CategoryKey::projectBuilds,
        .name = "Proje build çıktıları",
        .icon = "shippingbox",
        .explanation = "build/ · .cxx · .dart_tool · ios/build — kaynak koda ve node_modules'e dokunulmaz, "
                       "sadece derlenmiş çıktı.",
    };
    const fs::path standardHome = Paths::standardize(home);
    for (const auto& project : projects) {
        const auto outputs = findBuildOutputs(project, kOutputNames);
        if (outputs.empty()) continue;
        std::int64_t bytes = 0;
        for (const auto& output : outputs) bytes += dirSize(output);
        if (bytes < kMinBytes) continue;

        const std::optional<int> age = projectAgeDays(project);
        const fs::path standardProject = Paths::standardize(project);
        std::string where = Paths::relativeToHome(standardProject, standardHome);
        if (where.empty()) where = standardProject.string();
        category.items.push_back(ScanItem{
            .title = Paths::lastComponent(standardProject),
            .subtitle = where + " · " + std::to_string(outputs.size()) + " build · " + statusText(age),
            .paths = outputs,
            .bytes = bytes,
            .safety = buildRunning ? Safety::danger : (age ? Safety::safe : Safety::confirm),
            .policy = DeletePolicy::permanent,
            .selected = !buildRunning,
            .locked = buildRunning,
            .lockReason = buildRunning ? std::optional<std::string>("Bir build çalışıyor") : std::nullopt,
            .cleanVia = CleanVia::paths(),
        });
    }
    sortByBytesDescending(category.items);
    return category;
}
