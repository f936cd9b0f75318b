// The applications running for this user, as bundle identifier and name. On Linux an
// "application" is a process of ours whose executable lies inside a ".app" bundle; its
// Info.plist gives the identifier and name. A fresh reading on every call, from any thread;
// tests replace the reading with a fixed list through ScopedOverride.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct RunningApp {
    std::optional<std::string> identifier;
    std::optional<std::string> name;  // the name shown for it
};

namespace RunningApps {

std::vector<RunningApp> current();

class ScopedOverride {
public:
    explicit ScopedOverride(std::vector<RunningApp> apps);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;
};

}  // namespace RunningApps
