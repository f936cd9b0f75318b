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
// Stateless; safe from any thread. Git runs as a child process (see Git.h), once per
// repository that holds candidates.
#include "engine/Scanner.h"

#include "engine/Git.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

const std::set<std::string> kOutputNames = {"build", "build-release", "DebugSim", ".cxx", ".dart_tool"};
const std::set<std::string> kNeverEntered = {"node_modules", ".git", "Pods", ".venv", "venv", "site-packages"};
const std::set<std::string> kSourceFolders = {"src", "Sources"};
constexpr std::int64_t kMinBytes = 50'000'000;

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
    Directory::walk(project, [&](const fs::path& path, const struct stat& st) {
        const std::string name = path.filename().string();
        if (!S_ISDIR(st.st_mode)) return Directory::Step::next;
        if (kNeverEntered.count(name) != 0 || st.st_dev != top.st_dev) return Directory::Step::skipChildren;
        if (names.count(name) != 0 ||
            (Text::startsWith(name, "build") && path.parent_path().filename() == "ios")) {
            if (!inSourceTree(path.lexically_relative(project))) found.push_back(path);
            return Directory::Step::skipChildren;
        }
        return Directory::Step::next;
    });
    return Git::outsideSource(found);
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
        // One measurement for all outputs: a file linked into two of them counts once.
        const std::int64_t bytes = dirSize(outputs);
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
