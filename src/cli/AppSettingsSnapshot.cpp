/*
 * Builds a scan configuration from a home folder and fixed defaults. The stored protected paths
 * are fetched separately, and callers add them to the configuration themselves.
 */
#include "cli/AppSettingsSnapshot.h"

#include "engine/AppSettings.h"
#include "engine/BaseFolders.h"

#include <iterator>

namespace AppSettingsSnapshot {

std::vector<fs::path> existingBases(const fs::path& home) {
    return BaseFolders::resolveAll(std::vector<std::string>(std::begin(defaultBaseNames), std::end(defaultBaseNames)), home);
}

ScanConfig defaultConfig(const fs::path& home) {
    ScanConfig config;
    config.bases = existingBases(home);
    config.activeDays = 30;
    config.duplicateMinBytes = 40'000'000;
    config.enabled.insert(CategoryKeys::allCases().begin(), CategoryKeys::allCases().end());
    return config;
}

// Passes on only the protected paths of the stored snapshot, so no other stored setting reaches
// the caller.
std::vector<std::string> storedProtectedPaths(const fs::path& home) {
    return AppSettings::storedSnapshot(home).protectedPaths;
}

}  // namespace AppSettingsSnapshot
