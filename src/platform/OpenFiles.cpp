#include "platform/OpenFiles.h"

#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/ProcFs.h"
#include "platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

namespace OpenFiles {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> linkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string target(buffer, static_cast<size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (Text::endsWith(target, deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// The folders to look for, each as given and resolved, and which of them were seen.
struct Search {
    std::vector<std::vector<std::string>> forms;
    std::vector<bool> used;

    explicit Search(const std::vector<fs::path>& folders) : used(folders.size(), false) {
        for (const auto& f : folders) {
            const std::string given = Paths::standardize(f).native();
            const std::string resolved = Paths::resolveExistingPrefix(f).native();
            forms.push_back(given == resolved ? std::vector<std::string>{given} : std::vector<std::string>{given, resolved});
        }
    }

    void see(std::string_view path) {
        if (path.empty() || path.front() != '/') return;  // sockets, pipes, anonymous memory
        for (size_t i = 0; i < forms.size(); ++i)
            for (const auto& form : forms[i])
                if (Paths::isUnder(fs::path(std::string(path)), form)) used[i] = true;
    }
};

void readProcess(const fs::path& dir, Search& search) {
    for (const char* name : {"cwd", "root", "exe"})
        if (const auto target = linkTarget((dir / name).native())) search.see(*target);
    const fs::path fdDir = dir / "fd";
    if (DIR* fds = ::opendir(fdDir.c_str())) {
        while (const dirent* e = ::readdir(fds)) {
            if (e->d_name[0] == '.') continue;
            if (const auto target = linkTarget((fdDir / e->d_name).native())) search.see(*target);
        }
        ::closedir(fds);
    }
    // Mapped files: the path is what follows the fifth field.
    const auto maps = FileContents::read(dir / "maps", std::size_t{64} << 20);
    for (const std::string& line : Text::lines(maps.value_or(""))) {
        const auto slash = line.find(" /");
        if (slash == std::string::npos) continue;
        std::string path = Text::trim(line.substr(slash + 1));
        constexpr std::string_view deleted = " (deleted)";
        if (Text::endsWith(path, deleted)) path.resize(path.size() - deleted.size());
        search.see(path);
    }
}

}  // namespace

std::optional<std::vector<fs::path>> inUse(const std::vector<fs::path>& folders, const fs::path& procRoot) {
    const std::vector<pid_t> pids = ProcFs::listPids(procRoot);
    // A readable process table lists at least this process.
    if (std::find(pids.begin(), pids.end(), ::getpid()) == pids.end()) return std::nullopt;
    Search search(folders);
    if (folders.empty()) return std::vector<fs::path>{};
    for (const pid_t pid : pids) readProcess(procRoot / std::to_string(pid), search);
    std::vector<fs::path> out;
    for (size_t i = 0; i < folders.size(); ++i)
        if (search.used[i]) out.push_back(folders[i]);
    return out;
}

}  // namespace OpenFiles
