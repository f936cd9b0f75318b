/*
 * Walks the numeric entries of a proc directory that belong to the calling user and gathers what
 * can be read about each process. One private walk hands a process number and its base path to a
 * callback, and both per-user listings are built on it. The name listing reads each source
 * separately, so one unreadable item does not lose the others. The environment lookup bypasses the
 * walk and its ownership check.
 */
#include "platform/ProcessTable.h"

#include "platform/FileContents.h"
#include "platform/ProcFs.h"
#include "platform/Text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>

namespace ProcessTable {

std::filesystem::path cleanExePath(const std::string& link) {
    constexpr std::string_view deleted = " (deleted)";
    if (Text::endsWith(link, deleted)) return link.substr(0, link.size() - deleted.size());
    return link;
}

namespace {

// Calls `fn(pid, "<procRoot>/<pid>")` for every process of the current user.
template <class Fn>
void forEachOwnProcess(Fn fn, const std::filesystem::path& procRoot = "/proc") {
    DIR* proc = ::opendir(procRoot.c_str());
    if (proc == nullptr) return;
    const uid_t me = ::getuid();
    while (const dirent* e = ::readdir(proc)) {
        const char* name = e->d_name;
        // The first character rules out entries such as "self" and "sys"; the loop below then
        // rejects names like "12ab", so atoi sees digits only.
        if (name[0] < '1' || name[0] > '9') continue;
        bool digits = true;
        for (const char* c = name; *c != '\0'; ++c) digits = digits && *c >= '0' && *c <= '9';
        if (!digits) continue;
        const std::string base = (procRoot / name).string();
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
        fn(std::atoi(name), base);
    }
    ::closedir(proc);
}

std::optional<std::filesystem::path> exeOf(const std::string& base) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink((base + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    return cleanExePath(std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace

std::vector<Entry> currentUser() {
    std::vector<Entry> out;
    forEachOwnProcess([&](int pid, const std::string& base) {
        if (auto exe = exeOf(base)) out.push_back(Entry{pid, std::move(*exe)});
    });
    return out;
}

Names currentUserNames(const std::filesystem::path& procRoot) {
    Names names;
    forEachOwnProcess([&](int, const std::string& base) {
        if (const auto comm = FileContents::read(base + "/comm", 256)) {
            const std::string name = ProcFs::commName(*comm);
            if (!name.empty()) names.processes.insert(Text::lower(name));
        }
        // One process may add two names: the kernel cuts comm to 15 characters, so
        // gnome-terminal-server yields "gnome-terminal-" above and its full file name here.
        if (const auto exe = exeOf(base)) {
            const std::string file = exe->filename().string();
            if (!file.empty()) names.processes.insert(Text::lower(file));
            names.executables.insert(*exe);
        }
        // The path goes through the process's own root, so a sandboxed process shows its sandbox's
        // file rather than the host's.
        if (const auto info = FileContents::read(base + "/root/.flatpak-info", 64 * 1024)) {
            const std::string id = flatpakAppId(*info);
            if (!id.empty()) names.flatpakApps.insert(Text::lower(id));
        }
    }, procRoot);
    return names;
}

std::optional<std::string> environmentValue(int pid, std::string_view name) {
    const auto environ = FileContents::read("/proc/" + std::to_string(pid) + "/environ", std::size_t{4} << 20);
    if (!environ) return std::nullopt;
    // The "=" is part of the prefix so that asking for PATH does not match a PATHEXT entry; the
    // first match wins.
    const std::string prefix = std::string(name) + "=";
    std::string_view rest = *environ;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        if (Text::startsWith(entry, prefix)) return std::string(entry.substr(prefix.size()));
        // Without this exit, a last entry lacking its NUL would make end + 1 wrap to 0, and the
        // loop would never advance.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::string flatpakAppId(std::string_view info) {
    bool inApplication = false;
    for (const std::string& raw : Text::lines(info)) {
        const std::string line = Text::trim(raw);
        if (Text::startsWith(line, "[")) {
            // Any other group header turns the flag off again, so a "name" key in a later group is
            // not taken.
            inApplication = line == "[Application]";
        } else if (const auto eq = line.find('='); inApplication && eq != std::string::npos &&
                                                   Text::trim(std::string_view(line).substr(0, eq)) == "name") {
            return Text::trim(std::string_view(line).substr(eq + 1));
        }
    }
    return {};
}

}  // namespace ProcessTable
