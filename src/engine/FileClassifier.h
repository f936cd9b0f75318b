// Tells, for one large file or folder of the home folder, what it most likely is and how risky
// its removal is. A fixed, ordered list of rules over the ASCII-lower-cased path, name and
// extension and the home's places; the first rule that matches decides. classify() is pure
// string tests, no disk access, no state: safe from any thread and cheap enough for thousands
// of calls in one scan (Places::of reads the desktop's folder names once).
#pragma once

#include "engine/Models.h"

#include <string>
#include <vector>

namespace FileClassifier {

struct Info {
    std::string hint;  // Turkish: what it is and what to do with it
    Safety safety = Safety::confirm;
    DeletePolicy policy = DeletePolicy::trash;
};

// Where the home keeps caches and personal files, ASCII-lower-cased and standardised, read once
// per scan: a file is rated a rebuildable application cache only inside a cache folder, or
// inside a cache-named folder of an application's data, and never inside a personal folder.
struct Places {
    // $XDG_CACHE_HOME, ~/.cache, ~/Library/Caches.
    std::vector<std::string> cacheFolders;
    // ~/.config, ~/.local/share, ~/.var/app, ~/Library/Application Support.
    std::vector<std::string> appDataFolders;
    // Desktop, Documents, Downloads, Music, Pictures, Movies, Videos and the desktop's names
    // for them.
    std::vector<std::string> personalFolders;
    static Places of(const fs::path& home);
};

Info classify(const fs::path& url, const Places& places);

}  // namespace FileClassifier
