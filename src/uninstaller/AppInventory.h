// The application inventory of the uninstaller: the bundles installed in the application
// folders, reading one bundle, which applications may never be removed, a guessed last use,
// and an application's traces under ~/Library (by bundle identifier and by name), filtered
// through the deletion protection rules and measured. Stateless: every call lists and measures
// afresh, and any number of threads may call at once.
#pragma once

#include "engine/Scanner.h"
#include "uninstaller/InstalledApp.h"

#include <optional>
#include <vector>

namespace AppInventory {

// The program's own bundle identifier, always protected.
inline constexpr const char* ownBundleID = "com.venhollis.orbelle";

std::optional<InstalledApp> load(const std::filesystem::path& url);
std::vector<InstalledApp> list();
bool isProtected(const std::filesystem::path& url, const std::string& bundleID);
std::optional<std::chrono::system_clock::time_point> guessLastUsed(const InstalledApp& app);
std::vector<Leftover> leftovers(const InstalledApp& app, const Scanner& scanner);

// Stable orderings: traces largest first; applications by total size, largest first; and by
// idle time, longest first, an unknown last use counting as 9999 days.
void sortLeftovers(std::vector<Leftover>& leftovers);
void sortBySize(std::vector<InstalledApp>& apps);
void sortByIdle(std::vector<InstalledApp>& apps,
                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace AppInventory
