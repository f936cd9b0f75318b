#include "cli/AppSettingsSnapshot.h"

#include "engine/AppSettings.h"

#include <system_error>

namespace AppSettingsSnapshot {

std::vector<fs::path> existingBases(const fs::path& home) {
    std::vector<fs::path> bases;
    for (const char* name : defaultBaseNames) {
        const fs::path p = home / name;
        std::error_code ec;
        if (fs::exists(p, ec)) bases.push_back(p);
    }
    return bases;
}

ScanConfig defaultConfig(const fs::path& home) {
    ScanConfig config;
    config.bases = existingBases(home);
    config.activeDays = 30;
    config.duplicateMinBytes = 40'000'000;
    config.enabled.insert(CategoryKeys::allCases().begin(), CategoryKeys::allCases().end());
    return config;
}

std::vector<std::string> storedProtectedPaths(const fs::path& home) {
    return AppSettings::storedSnapshot(home).protectedPaths;
}

}  // namespace AppSettingsSnapshot
