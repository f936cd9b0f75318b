/*
 * Gathers installation folders from two variables, two default places and the .conf files, then
 * collects the entry names under each one's app folder. installedApps() starts from folders(),
 * which passes each file's text through configuredPaths(), and a missing value travels straight up
 * that chain. Both rest on telling an absent folder, which adds nothing, from one that cannot be
 * listed, which ends the call without an answer.
 */
#include "engine/FlatpakInstallations.h"

#include "platform/Directory.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace FlatpakInstallations {

namespace {

constexpr std::size_t kConfMaxBytes = 64 * 1024;

// Only ENOENT counts as absent: a permission error, or a parent that is not a folder, gives false
// and makes the caller give up. A dangling link exists for lstat, so it is not missing either.
bool missing(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void addOnce(std::vector<fs::path>& out, const fs::path& folder) {
    // Comparing standardized forms, the search drops repeats while keeping the order in which
    // folders were first added.
    const fs::path standard = Paths::standardize(folder);
    if (std::find(out.begin(), out.end(), standard) == out.end()) out.push_back(standard);
}

std::optional<fs::path> variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty fails this test too, as its first character is the
    // terminator.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

}  // namespace

std::vector<std::string> configuredPaths(std::string_view conf) {
    std::vector<std::string> out;
    bool inInstallation = false;
    for (const std::string& raw : Text::lines(conf)) {
        const std::string line = Text::trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header clears the flag, so a Path key in a foreign group is ignored.
            inInstallation = Text::startsWith(line, "[Installation \"");
            continue;
        }
        const auto eq = line.find('=');
        if (!inInstallation || eq == std::string::npos) continue;
        if (Text::trim(std::string_view(line).substr(0, eq)) != "Path") continue;
        // The split is at the first '=', so "Path=/mnt/a=b" gives "/mnt/a=b".
        const std::string value = Text::trim(std::string_view(line).substr(eq + 1));
        if (!value.empty()) out.push_back(value);
    }
    return out;
}

std::optional<std::vector<fs::path>> folders(const fs::path& home) {
    std::vector<fs::path> out;
    if (const auto user = variable("FLATPAK_USER_DIR")) addOnce(out, *user);
    addOnce(out, SystemPaths::dataHome(home) / "flatpak");
    if (const auto system = variable("FLATPAK_SYSTEM_DIR")) addOnce(out, *system);
    addOnce(out, SystemPaths::system("/var/lib/flatpak"));

    const fs::path extra = SystemPaths::system("/etc/flatpak/installations.d");
    const auto entries = Directory::list(extra);
    if (!entries) {
        if (missing(extra)) return out;
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& e : *entries)
        if (Text::endsWith(e.name, ".conf")) names.push_back(e.name);
    // Sorted by name so the result does not depend on the order of the folder listing.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto text = FileContents::read(extra / name, kConfMaxBytes);
        if (!text) return std::nullopt;  // an installation we cannot know about
        // Reading the first character is valid because configuredPaths() leaves out empty values;
        // relative paths are dropped here.
        for (const auto& path : configuredPaths(*text))
            if (path.front() == '/') addOnce(out, SystemPaths::system(path));
    }
    return out;
}

std::optional<std::set<std::string>> installedApps(const fs::path& home) {
    const auto installations = folders(home);
    if (!installations) return std::nullopt;
    std::set<std::string> ids;
    for (const fs::path& installation : *installations) {
        const fs::path apps = installation / "app";
        const auto entries = Directory::list(apps);
        if (!entries) {
            if (missing(apps)) continue;
            return std::nullopt;
        }
        for (const auto& e : *entries) ids.insert(e.name);
    }
    return ids;
}

}  // namespace FlatpakInstallations
