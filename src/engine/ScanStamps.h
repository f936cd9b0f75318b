// What a scan judged, kept with its items so the cleaner removes only that. While a scan
// runs, a Recording collects the stamp (identity and newest change, PathStamp) of every path
// that the measuring walk (Scanner::measure, dirSize, idleFolderSize) visits; when the scan
// ends, attach() gives every path of every item its stamp, from the recording where the
// walk already took one, else from a walk of its own (a path no scanner measured: a file
// from the home index, a folder sized from it). Just before removal, a path that is another
// object now, or holds anything changed or added after its stamp, is refused with
// kChangedAfterScan.
//
// Threads: a Recording is shared by the threads that join it (Join, one per thread; Parallel
// helpers join the recording of the thread that started them) and takes a lock per stamp.
// A thread that joined none records nothing. The recording must outlive every Join on it.
#pragma once

#include "engine/Models.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ScanStamps {

inline const std::string kChangedAfterScan = "taramadan sonra değişti";

class Recording {
public:
    void add(const std::filesystem::path& path, const PathStamp& stamp);
    // The first stamp recorded for `path` (standardised): the one taken when the scan judged it.
    std::optional<PathStamp> find(const std::filesystem::path& path) const;

private:
    mutable std::mutex lock_;
    std::map<std::filesystem::path, PathStamp> stamps_;
};

// Makes the calling thread record into `recording` (nullptr: record nothing) until the scope
// ends, then restores what it recorded into before.
class Join {
public:
    explicit Join(Recording* recording);
    ~Join();
    Join(const Join&) = delete;
    Join& operator=(const Join&) = delete;

private:
    Recording* previous_;
};

// The recording of the calling thread, if any.
Recording* current();

// Called by the measuring walk for each path it measured.
void noteMeasured(const std::filesystem::path& path, const PathStamp& stamp);

// Gives every path of every item (tool items' paths included) its stamp: the recorded one,
// else one taken now. A path that no longer exists gets none (and so is never removed).
void attach(std::vector<ScanCategory>& categories, const Recording* recording);

// Of the item's path `path` (as in `paths`), about to be removed as `judged` (the path the
// protection rules looked at): no value while it is what the scan stamped, else the reason.
std::optional<std::string> refusal(const ScanItem& item, const std::filesystem::path& path,
                                   const std::filesystem::path& judged);

}  // namespace ScanStamps
