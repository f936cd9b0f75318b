#include "scanners/ProjectFiles.h"

#include "platform/Directory.h"

#include <sys/stat.h>

#include <set>
#include <utility>

namespace ProjectFiles {

Found find(const std::vector<fs::path>& roots, std::size_t cap, const Test& skipped, const Test& wanted) {
    Found found;
    std::set<fs::path> taken;
    std::set<std::pair<dev_t, ino_t>> visited;  // folders entered, over all roots
    for (const auto& root : roots) {
        struct stat rootStat {};
        if (::stat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) continue;
        if (!visited.insert({rootStat.st_dev, rootStat.st_ino}).second) continue;
        std::size_t seen = 0;
        // Folders still to list, depth first; a path, not a descriptor, so any depth keeps
        // no descriptor open.
        std::vector<fs::path> pending = {root};
        while (!pending.empty()) {
            const fs::path folder = std::move(pending.back());
            pending.pop_back();
            const auto entries = Directory::list(folder);
            if (!entries) {
                found.complete = false;
                continue;
            }
            std::vector<fs::path> subfolders;
            for (const auto& entry : *entries) {
                if (++seen > cap) {
                    found.complete = false;
                    pending.clear();
                    subfolders.clear();
                    break;
                }
                const fs::path path = folder / entry.name;
                // The kind of what the entry names, through a link.
                struct stat st {};
                if (entry.kind == Directory::Kind::symlink) {
                    if (::stat(path.c_str(), &st) != 0) continue;  // a dangling link names nothing
                } else if (::lstat(path.c_str(), &st) != 0) {
                    continue;  // gone meanwhile
                }
                if (S_ISDIR(st.st_mode)) {
                    if (skipped(path, entry.name)) continue;
                    if (visited.insert({st.st_dev, st.st_ino}).second) subfolders.push_back(path);
                } else if (S_ISREG(st.st_mode) && wanted(path, entry.name) && taken.insert(path).second) {
                    found.files.push_back(path);
                }
            }
            // Listed order: the first subfolder is walked first.
            pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
        }
    }
    return found;
}

}  // namespace ProjectFiles
