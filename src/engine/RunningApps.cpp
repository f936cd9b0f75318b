/*
 * Maps the user's processes to their enclosing bundles and reads each bundle's info. The
 * application list holds one entry per bundle and yields to an override when one is set; the
 * instance list keeps every matching process and does not consult the override. The end test later
 * re-reads a pid against its recorded start time.
 */
#include "engine/RunningApps.h"

#include "engine/BundleInfo.h"
#include "platform/Paths.h"
#include "platform/ProcFs.h"
#include "platform/ProcessTable.h"

#include <map>
#include <mutex>
#include <set>

namespace RunningApps {

namespace {

struct OverrideState {
    std::mutex mutex;
    std::optional<std::vector<RunningApp>> apps;
};

OverrideState& overrideState() {
    static auto* s = new OverrideState;  // never destroyed: scans may still run at exit
    return *s;
}

}  // namespace

std::vector<RunningApp> current() {
    {
        // The lock covers only the copy of the override, not the process scan. An override holding
        // an empty list still counts as set.
        std::lock_guard lock(overrideState().mutex);
        if (overrideState().apps) return *overrideState().apps;
    }
    std::vector<RunningApp> out;
    std::set<std::filesystem::path> seen;
    for (const auto& p : ProcessTable::currentUser()) {
        const auto bundle = BundleInfo::enclosingBundle(p.exe);
        // Three processes from one bundle give one entry, because the second and third inserts
        // fail.
        if (!bundle || !seen.insert(*bundle).second) continue;
        const BundleInfo info = BundleInfo::read(*bundle);
        RunningApp app;
        app.identifier = info.identifier;
        app.name = info.displayName ? info.displayName : info.name;
        if (!app.name) app.name = Paths::stem(*bundle);
        out.push_back(std::move(app));
    }
    return out;
}

std::vector<Instance> instances(const std::string& bundleID) {
    std::vector<Instance> out;
    std::map<std::filesystem::path, bool> matches;  // bundle -> reports bundleID
    for (const auto& p : ProcessTable::currentUser()) {
        const auto bundle = BundleInfo::enclosingBundle(p.exe);
        if (!bundle) continue;
        auto it = matches.find(*bundle);
        // Remembers the answer per bundle, mismatches included, so several processes of one bundle
        // cost one read.
        if (it == matches.end()) it = matches.emplace(*bundle, BundleInfo::read(*bundle).identifier == bundleID).first;
        if (!it->second) continue;
        // A pid that cannot be identified is dropped, as there is no start time to record.
        if (const auto who = ProcFs::identify(p.pid)) out.push_back(Instance{p.pid, who->start});
    }
    return out;
}

bool ended(const Instance& instance, const std::filesystem::path& procRoot) {
    const auto who = ProcFs::identify(instance.pid, procRoot);
    return !who || who->start != instance.start || who->state == 'Z' || who->state == 'X';
}

ScopedOverride::ScopedOverride(std::vector<RunningApp> apps) {
    std::lock_guard lock(overrideState().mutex);
    overrideState().apps = std::move(apps);
}

// Empties the single shared slot instead of restoring an earlier list, so overrides must not
// overlap.
ScopedOverride::~ScopedOverride() {
    std::lock_guard lock(overrideState().mutex);
    overrideState().apps.reset();
}

}  // namespace RunningApps
