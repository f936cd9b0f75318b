#include "platform/FolderResolver.h"

#include "platform/Paths.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

fs::path FolderResolver::resolveExistingPrefix(const fs::path& p) {
    const fs::path s = Paths::standardize(p);
    if (!s.is_absolute()) return Paths::resolveExistingPrefix(s);
    // The nearest folder above (or at) `s` already resolved; the components below it are
    // resolved one by one, each from its resolved parent.
    std::vector<fs::path> pending;
    fs::path at = s;
    fs::path base;
    while (true) {
        if (at == at.root_path()) {
            base = at;
            break;
        }
        if (const auto it = resolved_.find(at.native()); it != resolved_.end()) {
            base = it->second;
            break;
        }
        pending.push_back(at);
        at = at.parent_path();
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        fs::path next = base / it->filename();
        struct stat st {};
        if (::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A link resolves as a whole; a dangling one stays as written, as the longest
            // existing prefix then ends above it.
            std::error_code ec;
            fs::path target = fs::canonical(next, ec);
            if (!ec) next = Paths::standardize(target);
        }
        resolved_.emplace(it->native(), next);
        base = std::move(next);
    }
    return base;
}
