// Finding the user's software projects below the base folders, and how long ago a project's
// source code last changed. Discovery reads only folder listings and stops at every project
// root and at the depth limit, so it never walks into dependency or build folders; neither
// walk follows a symbolic link below its starting folder, so a link to an ancestor cannot
// loop. Stateless; any thread.
#include "engine/Scanner.h"

#include "platform/CalendarDays.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ProjectMarkers.h"
#include "platform/ReferenceDate.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace {

// Dependency, build and tool folders: never searched for projects.
constexpr std::array<std::string_view, 11> kNeverDescend = {
    "node_modules", ".git", "Pods", "build", "build-release", ".cxx", ".dart_tool", "DerivedData", ".next", "dist", ".build",
};

// Rust ("rs") counts too: without it a Cargo project never has an age, and its target/ could
// never be offered as an idle project's dependency folder.
constexpr std::array<std::string_view, 12> kSourceExtensions = {"ts",   "tsx", "js", "jsx", "swift", "py",
                                                                  "kt", "java", "dart", "go", "rb",  "rs"};
// Folders whose contents say nothing about the project's own activity: dependencies, version
// control, build output and Python environments (whose thousands of installed files would
// use up the entry cap before the project's own sources are seen).
constexpr std::array<std::string_view, 7> kAgeSkipped = {"node_modules", "Pods",   ".git",         "build",
                                                         ".venv",        "venv",   "site-packages"};
// Entries looked at per project when dating it.
constexpr int kAgeEntryCap = 40'000;

using Clock = std::chrono::system_clock;

template <size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& table) {
    for (const auto& entry : table)
        if (entry == value) return true;
    return false;
}

struct Discovery {
    int maxDepth;
    std::vector<fs::path> found;
    std::unordered_set<std::string> recorded;

    void visit(const fs::path& folder, int depth) {
        if (depth > maxDepth) return;
        const auto entries = Directory::list(folder);
        if (!entries) return;
        bool project = false;
        for (const auto& e : *entries) {
            if (ProjectMarkers::isMarker(e.name)) {
                project = true;
                break;
            }
        }
        if (project) {
            record(folder);
            return;  // a project's subfolders are its own business, nested projects included
        }
        for (const auto& e : *entries) {
            if (Text::startsWith(e.name, ".") || e.kind != Directory::Kind::directory) continue;
            if (isOneOf(e.name, kNeverDescend)) continue;
            visit(folder / e.name, depth + 1);
        }
    }

    // A folder is one project however it was reached: overlapping bases, or a base that is a
    // link to another base, report it once, at its first discovery.
    void record(const fs::path& folder) {
        std::error_code ec;
        fs::path identity = fs::canonical(folder, ec);
        if (ec) identity = folder;
        if (recorded.insert(identity.native()).second) found.push_back(folder);
    }
};

}  // namespace

std::vector<fs::path> Scanner::discoverProjects(const std::vector<fs::path>& bases, int maxDepth) {
    Discovery discovery{maxDepth, {}, {}};
    for (const auto& base : bases) {
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0) continue;
        discovery.visit(Paths::standardize(base), 0);
    }
    return discovery.found;
}

std::optional<int> Scanner::projectAgeDays(const fs::path& project) {
    int seen = 0;
    std::optional<Clock::time_point> newest;
    Directory::walk(project, [&](const fs::path& path, const struct stat& st) {
        if (seen >= kAgeEntryCap) return Directory::Step::stop;
        ++seen;
        const std::string name = Paths::lastComponent(path);
        if (isOneOf(name, kAgeSkipped)) return Directory::Step::skipChildren;
        if (isOneOf(Paths::extension(name), kSourceExtensions)) {
            const auto modified = ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
            if (!newest || modified > *newest) newest = modified;
        }
        return Directory::Step::next;
    });
    if (!newest) return std::nullopt;
    // A source dated in the future was changed no earlier than now.
    const auto now = Clock::now();
    return CalendarDays::between(std::min(*newest, now), now);
}
