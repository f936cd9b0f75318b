// Two diagnostics of the protection rules, run by the command-line mode.
//
// runSelfTest builds a small fake home with known files in a root folder of its own, created
// exclusively in the temporary folder, runs the real video and project-dependency scanners,
// the protection rules and the cleaner against it, prints one line per expectation and removes
// the root again. A fixture entry that cannot be made (no space, no permission) ends the
// self-test before any check: it names the entry and the reason instead of counting rule
// checks that would fail only for want of their fixture. Only paths under the fake home count
// for the video checks, so whatever else lies in the temporary folder cannot change the
// result. Fixture files are allocated, not sparse: the scanners measure allocated bytes.
//
// runReal scans a home folder with the command-line configuration and judges every path the
// scan suggests with the standard rules and the file system, changing nothing.
//
// Both write to the given LineWriter only and run on the calling thread.
#pragma once

#include "cli/LineWriter.h"
#include "engine/Models.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace SafetyAudit {

// Returned by runSelfTest when its fixture could not be made.
inline constexpr int fixtureFailed = -1;

// Number of failed expectations (0 when all passed), or fixtureFailed.
int runSelfTest(LineWriter& out);
// Number of violations found in a real scan of `home`.
int runReal(LineWriter& out, const std::filesystem::path& home);

// The age, in seconds, the fixture gives an entry, from its path below the fake home
// (beginning with "/"): 200 days for anything on an "/eski" path, 10 - N days for the numbered
// versions "final_vN", 10 days for everything else.
double fixtureAgeSeconds(const std::string& pathBelowHome);

// The audit of scan results, with the protection rule given as `check`.
struct AuditTotals {
    int paths = 0;
    int protectedPaths = 0;
    int violations = 0;
};
using Check = std::function<std::optional<std::string>(const std::filesystem::path&)>;
AuditTotals audit(const std::vector<ScanCategory>& categories, const Check& check, const std::filesystem::path& home,
                  LineWriter& out);
std::string auditSummaryLine(const AuditTotals& totals, double seconds);

}  // namespace SafetyAudit
