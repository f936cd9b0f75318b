// One installed application with its size, last use and traces: an application bundle, or a
// Linux application (an AppImage or an application folder, see UserApplications), whose
// identifier then comes from its desktop entry. A plain value whose identity is its path: two
// values for the same path are equal whatever else they hold.
#pragma once

#include "uninstaller/Leftover.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct InstalledApp {
    enum class Kind { bundle, userApplication };

    std::filesystem::path url;
    std::string name;
    std::string bundleID;
    std::int64_t appBytes = 0;
    std::optional<std::chrono::system_clock::time_point> lastUsed;
    std::vector<Leftover> leftovers;
    Kind kind = Kind::bundle;

    const std::string& id() const { return url.native(); }
    std::int64_t totalBytes() const;
    // Whole days from the last use to `now` (truncated; 0 or negative for a future date).
    std::optional<long long> daysUnused(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

    friend bool operator==(const InstalledApp& a, const InstalledApp& b) { return a.url.native() == b.url.native(); }
};
