// The one place that removes what a scan suggested, and the archive operations that move
// personal files out of the home folder instead.
//
// clean() takes the selected, unlocked items and cleans each by its CleanVia: a path is
// judged by the protection rules immediately before it is touched, and the item's paths are
// then asked their category's own question again, all at once (CleanRecheck: still ignored
// by git, still idle and unused), and last against what the scan saw of it (ScanStamps: the
// same object, nothing changed or added below it since); a duplicate's copies go only while a
// copy it keeps is still the file compared and nothing in the same clean removes it. Exactly
// the path the rules judged is removed (no links followed, no mounts entered, nothing that
// changed after the scan even while the removal runs) or moved to the user's Trash, and a refusal is one message for
// that path, never the end of the clean. A tool's own clean command counts only when it
// exited 0. The freed figure is counted as the removal runs: the allocated bytes that removing
// paths (and emptying the Trash) released, plus the scanned estimate of the items a tool
// cleans with its own command; a move to the Trash releases nothing, and an archive releases
// what a move off the volume removed from the source. The archives move paths that pass their
// own home-folder test, never replace anything at the destination and never lose the source
// when a move crosses file systems. Failures become Turkish messages in the result; nothing
// throws.
//
// Stateless: every call builds its own guard and result. Calls are synchronous (a Docker
// prune may take many minutes) and may run on any thread; the only shared effects are the
// file operations and child processes.
#pragma once

#include "engine/Models.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

struct SafetyGuard;

namespace Cleaner {

// Cleans the selected, unlocked items of `categories` in order. `personalPermanent` deletes
// Trash-policy items outright; `emptyTrashAfter` empties the user's Trash at the end (also
// when nothing was cleaned). `guardian` replaces the standard protection rules of the
// current user, which include the protected paths of the user's stored settings.
CleanResult clean(const std::vector<ScanCategory>& categories, bool personalPermanent, bool emptyTrashAfter,
                  const SafetyGuard* guardian = nullptr);

// Prunes unused Docker images, then the build cache (and trims a Colima disk). True when the
// image prune reported what it reclaimed.
bool dockerPrune();

// Moves every path of the selected, unlocked items flat into "Orbelle Arşiv" below
// `destinationRoot`. A root that is not a mount point (a vanished disk's leftover folder)
// moves nothing and gives the one message "<name>: disk takılı değil".
CleanResult archiveToExternal(const std::vector<ScanCategory>& categories, const fs::path& destinationRoot);

// Moves every path of the selected, unlocked items into "Orbelle Arşiv" of iCloud Drive,
// mirroring the home-relative folders; also returns where each moved path went.
std::pair<CleanResult, std::vector<fs::path>> archiveToICloud(const std::vector<ScanCategory>& categories);

struct Eviction {
    std::vector<fs::path> remaining;
    std::int64_t localBytes = 0;
};
// Frees the local copies of what iCloud has uploaded. This platform has no upload state:
// nothing counts as uploaded, nothing is evicted and nothing is ever deleted here; the paths
// that still hold data stay pending with their allocated bytes.
Eviction evictUploaded(const std::vector<fs::path>& urls);

// ~/Library/Mobile Documents/com~apple~CloudDocs when something exists there.
std::optional<fs::path> iCloudDriveRoot();

// `folder` + the source's last component, or the first free "name (n).ext" / "name (n)".
fs::path uniqueDestination(const fs::path& folder, const fs::path& source);

}  // namespace Cleaner
