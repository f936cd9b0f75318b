// The pieces of Scanner::scanAll, open to the engine's tests: the job table, the run of a job
// list with its progress texts, lock and audit, and the protected-path rule. Scanner::scanAll
// is jobTable + run; tests call run with jobs of their own.
#pragma once

#include "engine/Scanner.h"

#include <functional>
#include <string>
#include <vector>

// One category job of a scan: the key it produces, its progress name and the scanner call.
struct ScanJob {
    CategoryKey key;
    std::string name;
    std::function<ScanCategory()> run;
};

namespace ScanAll {

// The rows of the fixed job table whose key is in `config.enabled`, in table order. The
// operations hold references to `scanner`, `config` and `projects`, which must outlive them.
std::vector<ScanJob> jobTable(const Scanner& scanner, const ScanConfig& config, const std::vector<fs::path>& projects,
                              bool buildRunning);

// Everything of a scan after the build flag: discovery, the jobs that `makeJobs` builds from
// the filtered project list (run in parallel, collected in job order), the protected-path
// filter, the audit and the return of the non-empty categories. All of it runs below the
// caller's priority, on threads of its own; the caller waits.
using JobFactory = std::function<std::vector<ScanJob>(const std::vector<fs::path>& projects)>;
std::vector<ScanCategory> run(const Scanner& scanner, const ScanConfig& config, const ProgressCallback& progress,
                              const JobFactory& makeJobs);

// The user's protected entries in comparable form: empty entries and relative ones dropped
// (they protect nothing), a leading "~" expanded against `home`, standardised; each entry as
// written, as the disk spells it (Normalization::spelledOnDisk) and with its links resolved, each
// also in Unicode normalisation form C.
std::vector<fs::path> protectedEntries(const std::vector<std::string>& entries, const fs::path& home);
// True when `path` (as written, fully resolved, or with its parent chain resolved; as it is or
// in normalisation form C) is a protected entry, lies below one, or is a folder above one:
// a folder protected in one Unicode form is protected in the other.
bool isProtected(const fs::path& path, const std::vector<fs::path>& entries);

}  // namespace ScanAll
