// The second look just before removal asks each category's own question again, not only the
// generic protection rules: a scan result may stay on screen for hours, and a branch switch,
// a job that starts, or a saved project changes the answer the scan got.
// - A build output or dependency folder inside a git work tree must still be reported ignored
//   by git (a folder that became tracked is source code now).
// - A direct entry of the temporary folder must still be idle down to its newest change and
//   held by no process (open files, working folders, memory maps), by identity.
// - An application cache (a direct entry of the cache folders) must still hold no git
//   repository at any depth and be used by no running application (CacheUsers).
// - A Flatpak data folder must still belong to no installed application, every installation
//   read.
// - Referenced media are read again by the caller's protection rules (SafetyGuard); when that
//   search could not read every project, no video leftover goes.
// The questions are asked for all paths of one item at once: one git call per work tree, one
// read of the process table per item. A question that cannot be answered refuses.
// Stateless; runs on the cleaner's thread, blocks while git runs.
#pragma once

#include "engine/Models.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct SafetyGuard;

namespace CleanRecheck {

// Of `paths` (the paths `guard` judged for one item of `category`, about to be removed), those
// that may no longer be removed, each with the Turkish reason.
std::map<std::filesystem::path, std::string> refusals(CategoryKey category,
                                                      const std::vector<std::filesystem::path>& paths,
                                                      const SafetyGuard& guard);

}  // namespace CleanRecheck
