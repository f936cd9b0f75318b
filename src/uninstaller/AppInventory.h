// The application inventory of the uninstaller: the bundles installed in the application
// folders and the user's own Linux applications (AppImages and application folders, see
// UserApplications), reading one bundle, which applications may never be removed, a guessed
// last use, which processes run an application, and an application's traces (a bundle's under
// ~/Library by bundle identifier and by name; a Linux application's desktop entry, icons and
// same-named folders of the configuration, data, cache and state folders), filtered through
// the deletion protection rules and measured. Stateless: every call lists and measures
// afresh, and any number of threads may call at once.
//
// A Linux application's folder is its trace only when nothing else may use it: never a folder
// the desktop or many programs share (keyrings, dconf, fonts, gtk-3.0, ...), a git work tree or
// a folder holding one, a folder another listed version or another installed program of that
// name may use (InstalledPrograms), nor, where its desktop entry names a file, anything but a
// regular file. An identifier read from a file name is only a name, so what it matches is a
// match by name.
#pragma once

#include "engine/InstalledPrograms.h"
#include "engine/RunningApps.h"
#include "engine/SafetyGuard.h"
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

// What judging traces needs beside the application, the same for every application of one
// pass: the cleaner's protection rules (the stored protected paths and base folders) and the
// programs installed otherwise.
struct TraceRules {
    SafetyGuard guard;
    InstalledPrograms programs;

    // Read afresh for the user's home: the standard guard built from the stored settings.
    static TraceRules standard();
};
// The protection rules of the cleaner for the user's home, from the stored settings.
SafetyGuard standardGuard(const std::filesystem::path& home);

std::vector<Leftover> leftovers(const InstalledApp& app, const Scanner& scanner);
std::vector<Leftover> leftovers(const InstalledApp& app, const Scanner& scanner, const TraceRules& rules);
// Why a trace chosen for removal may not go now, or nothing: the protection rules' reason, a
// git repository in or around it, or the path `judged` the guard chose for it (filled in).
std::optional<std::string> refusal(const std::filesystem::path& trace, const SafetyGuard& guard,
                                   std::filesystem::path& judged);

// Stable orderings: traces largest first; applications by total size, largest first; and by
// idle time, longest first, an unknown last use counting as 9999 days.
void sortLeftovers(std::vector<Leftover>& leftovers);
void sortBySize(std::vector<InstalledApp>& apps);
void sortByIdle(std::vector<InstalledApp>& apps,
                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace AppInventory
