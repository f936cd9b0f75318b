/*
 * Takes one snapshot of running bundles, processes and open files, then answers for each folder
 * from that snapshot alone. Both forms of read end in the first one, which fills inUse_ and, only
 * when that worked, names_. An unset inUse_ means the process table could not be read, and uses
 * then says yes to everything.
 */
#include "engine/CacheUsers.h"

#include "engine/RunningApps.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Neighbouring components joined into one name, at most this many.
constexpr std::size_t kJoinedComponents = 3;

}  // namespace

CacheUsers CacheUsers::read(std::set<std::string> identifiers, const std::vector<fs::path>& folders) {
    CacheUsers users;
    users.identifiers_ = std::move(identifiers);
    // With nothing to ask about, an engaged but empty list is stored: known() stays true although
    // the process table was not read.
    if (folders.empty()) {
        users.inUse_.emplace();
        return users;
    }
    const fs::path proc = SystemPaths::system("/proc");
    users.inUse_ = OpenFiles::inUse(folders, proc);
    if (users.inUse_) users.names_ = ProcessTable::currentUserNames(proc);
    return users;
}

CacheUsers CacheUsers::read(const std::vector<fs::path>& folders) {
    std::set<std::string> identifiers;
    for (const auto& app : RunningApps::current())
        if (app.identifier) identifiers.insert(Text::lower(*app.identifier));
    return read(std::move(identifiers), folders);
}

// The open-file test compares paths as spelled, so `folder` must be written as it was given to
// read.
bool CacheUsers::uses(const fs::path& folder) const {
    // Without the process table nothing can be known to be idle.
    if (!inUse_ || std::find(inUse_->begin(), inUse_->end(), folder) != inUse_->end()) return true;
    const std::string lowered = Text::lower(Paths::lastComponent(folder));
    if (names_.processes.count(lowered) > 0 || names_.flatpakApps.count(lowered) > 0) return true;
    if (std::any_of(names_.executables.begin(), names_.executables.end(),
                    [&](const fs::path& exe) { return pathNames(exe, lowered); }))
        return true;
    // The added dot keeps neighbours apart: a running com.example.app claims
    // com.example.app.helper but not com.example.apple.
    return std::any_of(identifiers_.begin(), identifiers_.end(), [&](const std::string& id) {
        return lowered == id || Text::startsWith(lowered, id + ".");
    });
}

bool CacheUsers::pathNames(const fs::path& executable, std::string_view loweredName) {
    if (loweredName.empty()) return false;
    std::vector<std::string> parts;
    for (const auto& part : Text::split(Text::lower(executable.native()), '/'))
        if (!part.empty()) parts.push_back(part);
    for (std::size_t first = 0; first < parts.size(); ++first) {
        if (parts[first] == loweredName) return true;
        for (const std::string_view joint : {"-", "_", ".", ""}) {
            std::string joined = parts[first];
            // Each pass keeps one joint and grows the name up to kJoinedComponents parts. From
            // "google" in opt, google, chrome, chrome the "-" pass tries google-chrome, then
            // google-chrome-chrome; mixed joints are not tried.
            for (std::size_t next = first + 1; next < parts.size() && next - first < kJoinedComponents; ++next) {
                joined += std::string(joint) + parts[next];
                if (joined == loweredName) return true;
            }
        }
    }
    return false;
}
