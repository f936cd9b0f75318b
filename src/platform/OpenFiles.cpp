#include "platform/OpenFiles.h"

#include "platform/Directory.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/ProcFs.h"
#include "platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>

namespace OpenFiles {

namespace {

namespace fs = std::filesystem;

// At most this many entries of the folders are indexed by identity per call.
constexpr size_t kIdentityCap = 2'000'000;

std::optional<std::string> linkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string target(buffer, static_cast<size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (Text::endsWith(target, deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// A file's identity, the same whatever path, bind mount or container view reaches it.
struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    size_t operator()(const Identity& id) const {
        const auto ino = static_cast<std::uint64_t>(id.ino);
        return std::hash<std::uint64_t>()(ino * 1'000'003u ^ static_cast<std::uint64_t>(id.dev));
    }
};

// The folders to look for, each as given and resolved, the identities of everything in them,
// and which of them were seen.
struct Search {
    std::vector<std::vector<std::string>> forms;
    std::unordered_map<Identity, std::vector<size_t>, IdentityHash> entries;
    std::vector<bool> used;

    explicit Search(const std::vector<fs::path>& folders) : used(folders.size(), false) {
        size_t recorded = 0;
        for (size_t i = 0; i < folders.size(); ++i) {
            const std::string given = Paths::standardize(folders[i]).native();
            const std::string resolved = Paths::resolveExistingPrefix(folders[i]).native();
            forms.push_back(given == resolved ? std::vector<std::string>{given} : std::vector<std::string>{given, resolved});
            struct stat st {};
            if (::stat(resolved.c_str(), &st) != 0) continue;
            record({st.st_dev, st.st_ino}, i);
            if (!S_ISDIR(st.st_mode)) continue;
            Directory::walk(resolved, [&](const fs::path&, const struct stat& entry) {
                // A folder too large to index is taken as in use: an unseen entry must never
                // make it look idle.
                if (++recorded > kIdentityCap) {
                    used[i] = true;
                    return Directory::Step::stop;
                }
                record({entry.st_dev, entry.st_ino}, i);
                return Directory::Step::next;
            });
        }
    }

    void record(const Identity& id, size_t folder) {
        auto& owners = entries[id];
        if (owners.empty() || owners.back() != folder) owners.push_back(folder);
    }

    void see(std::string_view path) {
        if (path.empty() || path.front() != '/') return;  // sockets, pipes, anonymous memory
        for (size_t i = 0; i < forms.size(); ++i)
            for (const auto& form : forms[i])
                if (Paths::isUnder(fs::path(std::string(path)), form)) used[i] = true;
    }

    void see(const Identity& id) {
        const auto found = entries.find(id);
        if (found == entries.end()) return;
        for (const size_t i : found->second) used[i] = true;
    }

    // What a /proc link names, by identity (stat follows the link to the object the process
    // holds, wherever it is mounted) and by its path text.
    void seeLink(const std::string& link) {
        struct stat st {};
        if (::stat(link.c_str(), &st) == 0) see(Identity{st.st_dev, st.st_ino});
        if (const auto target = linkTarget(link)) see(*target);
    }
};

void readProcess(const fs::path& dir, Search& search) {
    for (const char* name : {"cwd", "root", "exe"}) search.seeLink((dir / name).native());
    const fs::path fdDir = dir / "fd";
    if (DIR* fds = ::opendir(fdDir.c_str())) {
        while (const dirent* e = ::readdir(fds)) {
            if (e->d_name[0] == '.') continue;
            search.seeLink((fdDir / e->d_name).native());
        }
        ::closedir(fds);
    }
    // Mapped files: "address perms offset major:minor inode path"; the device and inode name
    // the file, the path is what follows the fifth field.
    const auto maps = FileContents::read(dir / "maps", std::size_t{64} << 20);
    for (const std::string& line : Text::lines(maps.value_or(""))) {
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 && inode != 0)
            search.see(Identity{makedev(major, minor), static_cast<ino_t>(inode)});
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
