#include "platform/ProcessTable.h"

#include "platform/Text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace ProcessTable {

std::filesystem::path cleanExePath(const std::string& link) {
    constexpr std::string_view deleted = " (deleted)";
    if (Text::endsWith(link, deleted)) return link.substr(0, link.size() - deleted.size());
    return link;
}

std::vector<Entry> currentUser() {
    std::vector<Entry> out;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return out;
    const uid_t me = ::getuid();
    while (const dirent* e = ::readdir(proc)) {
        const char* name = e->d_name;
        if (name[0] < '1' || name[0] > '9') continue;
        bool digits = true;
        for (const char* c = name; *c != '\0'; ++c) digits = digits && *c >= '0' && *c <= '9';
        if (!digits) continue;
        const std::string base = std::string("/proc/") + name;
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink((base + "/exe").c_str(), buffer, sizeof buffer - 1);
        if (n <= 0) continue;
        out.push_back(Entry{std::atoi(name), cleanExePath(std::string(buffer, static_cast<size_t>(n)))});
    }
    ::closedir(proc);
    return out;
}

}  // namespace ProcessTable
