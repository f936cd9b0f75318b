// Where Flatpak keeps what it installed. A Flatpak application may live in any of several
// installations: the user's ($FLATPAK_USER_DIR, else ~/.local/share/flatpak), the system's
// ($FLATPAK_SYSTEM_DIR, else /var/lib/flatpak) and every extra one that a file of
// /etc/flatpak/installations.d names with a `Path=` line. Each installation holds its
// applications as folders app/<ID>.
//
// An installation read is the only proof that an application is not installed, so the
// answer fails closed: an installation that exists but cannot be read, or an
// installations.d folder or file that cannot be read, gives no answer at all, and callers must
// then treat every application as installed. One that does not exist holds nothing. A
// variable only adds an installation to look in; it never takes the default one's place.
// Flatpak is only read from its folders, never run. Stateless; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace FlatpakInstallations {

namespace fs = std::filesystem;

// The installation folders of `home`, each once, in the order above; no value when an
// installations.d file or the folder itself exists but cannot be read. System places pass
// through SystemPaths, so tests can move them under a fake root.
std::optional<std::vector<fs::path>> folders(const fs::path& home);
// The IDs (as spelled on disk) of the applications some installation holds; no value when
// any installation, or the list of installations, cannot be read.
std::optional<std::set<std::string>> installedApps(const fs::path& home);
// The `Path=` values of the [Installation "..."] groups of one installations.d file.
std::vector<std::string> configuredPaths(std::string_view conf);

}  // namespace FlatpakInstallations
