// The scan configuration the command-line mode and the screenshot renderers use. It is built
// from the home folder alone, so a report never depends on what the user configured in the
// application; only the cleans add the folders the user protected there (read, never
// written), so no way of cleaning removes them.
#pragma once

#include "engine/Models.h"

#include <filesystem>

namespace AppSettingsSnapshot {

// Folders searched for projects, in this order, kept when something exists at their path.
inline constexpr const char* defaultBaseNames[] = {"Documents", "Developer", "Projects", "code", "src", "Desktop"};

// The existing folders of `home` the default base entries stand for (see BaseFolders).
std::vector<fs::path> existingBases(const fs::path& home);
// Those bases, no duplicate bases or protected paths, 30 days, 40,000,000 bytes, every category.
ScanConfig defaultConfig(const fs::path& home);
// The protected paths stored in the application's settings, resolved as the application
// resolves them; empty when nothing is stored. Reads the stored values only.
std::vector<std::string> storedProtectedPaths(const fs::path& home);

}  // namespace AppSettingsSnapshot
