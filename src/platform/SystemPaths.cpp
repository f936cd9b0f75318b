#include "platform/SystemPaths.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace SystemPaths {

namespace {

struct State {
    std::mutex mutex;
    fs::path root = "/";
    std::vector<std::string> tools = {"/opt/homebrew/bin/", "/usr/local/bin/",
                                      "/Applications/Docker.app/Contents/Resources/bin/", "/usr/bin/"};
};

State& state() {
    static State* s = new State;  // never destroyed: workers may still ask during exit
    return *s;
}

}  // namespace

fs::path root() {
    std::lock_guard lock(state().mutex);
    return state().root;
}

fs::path system(std::string_view absolutePath) {
    const fs::path r = root();
    std::string_view rel = absolutePath;
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    if (r == "/") return Paths::standardize(fs::path("/") / std::string(rel));
    return Paths::standardize(r / std::string(rel));
}

std::vector<std::string> toolFolders() {
    std::lock_guard lock(state().mutex);
    return state().tools;
}

std::string childSearchPath() { return "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"; }

fs::path userHome() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return Paths::standardize(home);
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return Paths::standardize(found->pw_dir);
    return "/";
}

namespace {

fs::path xdgFolder(const fs::path& home, const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/' && userHome() == Paths::standardize(home)) return Paths::standardize(value);
    return Paths::standardize(home) / fallback;
}

}  // namespace

fs::path cacheHome(const fs::path& home) { return xdgFolder(home, "XDG_CACHE_HOME", ".cache"); }

fs::path dataHome(const fs::path& home) { return xdgFolder(home, "XDG_DATA_HOME", ".local/share"); }

fs::path configHome(const fs::path& home) { return xdgFolder(home, "XDG_CONFIG_HOME", ".config"); }

fs::path stateHome(const fs::path& home) { return xdgFolder(home, "XDG_STATE_HOME", ".local/state"); }

fs::path temporaryDirectory() {
    const char* t = std::getenv("TMPDIR");
    if (t != nullptr && t[0] == '/') return Paths::standardize(t);
    return "/tmp";
}

bool isMadeForTemporaryFiles(const fs::path& folder) {
    const fs::path resolved = Paths::resolveExistingPrefix(folder);
    if (resolved.empty() || resolved == "/") return false;
    const std::string name = Text::asciiLower(Paths::lastComponent(resolved));
    if (name == "tmp" || name == "temp" || name == ".tmp") return true;
    std::vector<fs::path> systemFolders = {system("/tmp"), system("/var/tmp"),
                                           system("/run/user/" + std::to_string(::getuid()))};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') systemFolders.emplace_back(runtime);
    for (const auto& f : systemFolders)
        if (Paths::resolveExistingPrefix(f) == resolved) return true;
    struct statfs fsInfo {};
    return ::statfs(resolved.c_str(), &fsInfo) == 0 && fsInfo.f_type == TMPFS_MAGIC;
}

ScopedOverride::ScopedOverride(std::optional<fs::path> newRoot, std::optional<std::vector<std::string>> newTools) {
    std::lock_guard lock(state().mutex);
    savedRoot_ = state().root;
    savedTools_ = state().tools;
    if (newRoot) state().root = *newRoot;
    if (newTools) state().tools = *newTools;
}

ScopedOverride::~ScopedOverride() {
    std::lock_guard lock(state().mutex);
    state().root = savedRoot_;
    state().tools = savedTools_;
}

}  // namespace SystemPaths
