// The application inventory of the uninstaller: the bundles installed in the application
// folders and the user's own Linux applications (AppImages and application folders, see
// UserApplications), reading one bundle, which applications may never be removed, a guessed
// last use, which processes run an application, and an application's traces (a bundle's under
// ~/Library by bundle identifier and by name; a Linux application's desktop entry, icons and
// same-named folders of the configuration, data, cache and state folders), filtered through
// the deletion protection rules and measured. Stateless: every call lists and measures
// afresh, and any number of threads may call at once.
#pragma once

#include "engine/RunningApps.h"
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
// The processes of this user running the application (for a bundle, those inside a bundle of
// its identifier).
std::vector<RunningApps::Instance> instances(const InstalledApp& app);
std::optional<std::chrono::system_clock::time_point> guessLastUsed(const InstalledApp& app);
std::vector<Leftover> leftovers(const InstalledApp& app, const Scanner& scanner);

// Stable orderings: traces largest first; applications by total size, largest first; and by
// idle time, longest first, an unknown last use counting as 9999 days.
void sortLeftovers(std::vector<Leftover>& leftovers);
void sortBySize(std::vector<InstalledApp>& apps);
void sortByIdle(std::vector<InstalledApp>& apps,
                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace AppInventory
