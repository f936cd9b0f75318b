// One group of processes that the user sees as one writer (an application, the virtual-machine
// host, a video render of one project, one command-line program), with its write rates and
// totals as of the monitor's last tick. A plain value, copied freely (the live screen keeps a
// copy while it asks whether to stop the group).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct WriterStat {
    std::string key;     // identity of the group
    std::string name;    // display name
    std::string detail;  // second line: a "~" path, or what the virtual-machine group is
    // The application bundle whose icon the view shows; only for keys ending in ".app".
    std::optional<std::filesystem::path> icon;
    std::vector<pid_t> pids;             // members seen in the last tick, in sampling order
    std::vector<std::uint64_t> starts;   // the start time of each member, to stop exactly it
    double ratePerSec = 0;               // bytes per second during the last interval
    std::int64_t sinceWatch = 0;         // bytes written since the monitor began watching
    std::int64_t lifetime = 0;           // the members' own counters summed
    bool killable = false;               // whether the user may stop the group

    const std::string& id() const { return key; }
};
