// The system locations the product reads outside the home folder ("/Applications",
// "/System/...", "/private/var/vm", the tool folders, the temporary folder) all pass through
// here, so tests can move them under a fake root. The values are process-wide; tests set them
// with a ScopedOverride before starting any worker. Reads are guarded by a mutex and return
// copies, so any thread may ask.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SystemPaths {

namespace fs = std::filesystem;

// An absolute system path ("/Applications") mapped under the current root ("/" normally).
fs::path system(std::string_view absolutePath);
fs::path root();

// The folders searched for command-line tools, each ending in "/", in search order.
std::vector<std::string> toolFolders();
// The PATH given to every child process.
std::string childSearchPath();

// The current user's home folder: $HOME when set and absolute, else the password database's
// entry, else "/"; standardised.
fs::path userHome();

// The user's cache and data folders of `home`: $XDG_CACHE_HOME and $XDG_DATA_HOME when `home`
// is this process's own home and the variable holds an absolute path, else home/.cache and
// home/.local/share (another home, a fake one in tests, never takes this process's settings).
// Standardised.
fs::path cacheHome(const fs::path& home);
fs::path dataHome(const fs::path& home);
// The user's configuration folder of `home` by the same rule: $XDG_CONFIG_HOME, else home/.config.
fs::path configHome(const fs::path& home);
// The user's state folder of `home` by the same rule: $XDG_STATE_HOME, else home/.local/state.
fs::path stateHome(const fs::path& home);

// The process's temporary folder: $TMPDIR when set and absolute, else "/tmp"; standardised,
// symbolic links not resolved.
fs::path temporaryDirectory();

// Whether `folder` (links resolved) is a folder made for temporary files: the system's /tmp or
// /var/tmp, the user's runtime folder ($XDG_RUNTIME_DIR, else /run/user/<uid>), a tmpfs, or a
// folder whose own name says so ("tmp", "temp", ".tmp", any case). A temporary-folder setting
// pointed anywhere else (a data disk, a backup folder) does not turn its contents into
// temporary files.
bool isMadeForTemporaryFiles(const fs::path& folder);

// Test seam: replaces the root and/or the tool folders until destroyed.
class ScopedOverride {
public:
    ScopedOverride(std::optional<fs::path> root, std::optional<std::vector<std::string>> toolFolders);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    fs::path savedRoot_;
    std::vector<std::string> savedTools_;
};

}  // namespace SystemPaths
