/*
 * Decides from an entry's name alone whether it marks a project root, trying whole file names
 * first and extensions second.
 */
#include "platform/ProjectMarkers.h"

#include "platform/Paths.h"

#include <array>

namespace ProjectMarkers {

namespace {

// File names a build tool or package manager keeps at a project's root.
constexpr std::array<std::string_view, 11> kMarkers = {
    "package.json", "build.gradle", "build.gradle.kts", "settings.gradle", "pubspec.yaml", "Cargo.toml",
    "go.mod",       "Podfile",      "requirements.txt", "pyproject.toml",  "Package.swift",
};
// Listed without the dot and compared exactly with the result of Paths::extension.
constexpr std::array<std::string_view, 4> kProjectExtensions = {"xcodeproj", "xcworkspace", "csproj", "sln"};

}  // namespace

bool isMarker(std::string_view entryName) {
    // Hidden names are refused before either table is consulted, so ".sln" is no marker.
    if (entryName.empty() || entryName.front() == '.') return false;
    for (std::string_view marker : kMarkers)
        if (entryName == marker) return true;
    const std::string ext = Paths::extension(std::string(entryName));
    for (std::string_view e : kProjectExtensions)
        if (ext == e) return true;
    return false;
}

}  // namespace ProjectMarkers
