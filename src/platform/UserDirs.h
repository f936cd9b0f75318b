// The user's personal folders (desktop, documents, downloads, music, pictures, videos) as the
// desktop names them in `$XDG_CONFIG_HOME/user-dirs.dirs` (~/.config/user-dirs.dirs by
// default): a Turkish desktop keeps videos in ~/Videolar, not ~/Videos. The configuration
// variable counts only for the process's own home, as for the cache folder (SystemPaths); a
// fake home in tests or the self-test reads its own .config. An entry counts only when it names
// a folder strictly inside the home, so a broken or hostile file can never make the home itself,
// or a place outside it, a personal folder; a missing file or entry gives the English default.
// Stateless: every call reads the file afresh; any thread.
#pragma once

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

struct UserDirs {
    fs::path desktop;
    fs::path documents;
    fs::path downloads;
    fs::path music;
    fs::path pictures;
    fs::path videos;

    // The six folders in the order above (standardised, not resolved; may not exist).
    std::vector<fs::path> all() const;

    // The folders of `home` (standardised).
    static UserDirs of(const fs::path& home);
};
