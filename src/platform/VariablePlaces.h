// A variable names a place; it grants no licence. The entries of XDG_CACHE_HOME's folder
// become application caches deleted for good, XDG_DATA_HOME's holds the Trash that gets
// emptied, the configuration, data, state and cache folders hold an uninstalled application's
// traces, and TMPDIR's direct entries may be removed. So SystemPaths::cacheHome, dataHome,
// configHome and stateHome read their variable only when lendsLicence says its folder is made
// for that use, and the temporary folder lends its entries only by the same rule; otherwise
// each category keeps to its default place below the home. This is the one place that
// decides. Reads the file system (links, the desktop's user-dirs file, project markers); any
// thread.
#pragma once

#include <filesystem>
#include <vector>

namespace SystemPaths {

enum class Use { caches, data, config, state, temporary };

// Whether `folder`, named by a variable, may lend `use`'s licence for `home`. Judged as
// written and where its links lead, it is never "/", the home or a folder holding it, a
// personal folder of the desktop's (user-dirs ones included), one of `bases` (the user's base
// folders), a folder holding one of those or anything inside one. Inside the home it lies in a
// hidden entry of the home (the visible ones are the user's own main folders and what they
// hold) and in no project (a folder holding ".git" or a project marker). A cache, data,
// configuration or state folder is not another use's default place below the home, inside
// one or holding one; a temporary folder must be made for temporary files
// (isMadeForTemporaryFiles).
bool lendsLicence(Use use, const std::filesystem::path& folder, const std::filesystem::path& home,
                  const std::vector<std::filesystem::path>& bases = {});

// Where the desktop's own settings (user-dirs.dirs) are read: $XDG_CONFIG_HOME as the user set
// it, for the process's own home, else home/.config. Reading them licenses nothing.
std::filesystem::path namedConfigHome(const std::filesystem::path& home);

}  // namespace SystemPaths
