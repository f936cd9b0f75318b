/*
 * Sums an application's bundle and trace sizes and counts idle time in full 86400-second days, so
 * 47 hours give 1.
 */
#include "uninstaller/InstalledApp.h"

std::int64_t InstalledApp::totalBytes() const {
    std::int64_t total = appBytes;
    for (const auto& l : leftovers) total += l.bytes;
    return total;
}

std::optional<long long> InstalledApp::daysUnused(std::chrono::system_clock::time_point now) const {
    if (!lastUsed) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(now - *lastUsed).count() / 86400;
}
