// The media paths that video-editing projects below the home folder still reference, and the
// test whether a path is, or holds, one of them. Placeholder until the project-file reader
// lands: no references are read yet.
#include "engine/Scanner.h"

#include "platform/Paths.h"

std::vector<std::string> Scanner::referencedMediaPaths() const { return {}; }

bool Scanner::isReferenced(const fs::path& path, const std::vector<std::string>& refs) {
    const fs::path written = Paths::standardize(path);
    const fs::path resolved = Paths::resolveExistingPrefix(path);
    for (const auto& ref : refs) {
        const fs::path r = ref;
        if (Paths::isUnder(r, written) || Paths::isUnder(r, resolved)) return true;
    }
    return false;
}
