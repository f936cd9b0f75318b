// Where one entry of the base-folder setting leads on disk. The default entries name folders
// the way a Mac home spells them ("Projects", "Developer"); a Linux home spells the same
// folders in its own case (~/projects, ~/Code) and keeps its checkouts under its own habits
// (~/dev, ~/repos, ~/workspace, ~/git). So a default entry stands for every home entry whose
// name matches it or one of its aliases in any letter case, "Documents" and "Desktop" also for
// the desktop's own folders (~/Belgeler, ~/Masaüstü), while any other entry is taken exactly
// as typed. The stored setting keeps its own names; only the reading maps them.
// Pure reads of the home's listing; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace BaseFolders {

namespace fs = std::filesystem;

// The base folders an entry stands for, each existing (a link to a folder counts), in a fixed
// order: the entry's own spelling first, then the other matches by name. An entry beginning
// with "/" is an absolute path, "~" or "~/..." is below `home`, anything else is below `home`.
std::vector<fs::path> resolve(const std::string& entry, const fs::path& home);
// Every entry resolved in order (a repeated entry gives its folders again; discovery reports
// each project once).
std::vector<fs::path> resolveAll(const std::vector<std::string>& entries, const fs::path& home);

}  // namespace BaseFolders
