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

// Where the home keeps caches, tools' and applications' data, and personal files,
// ASCII-lower-cased and standardised, read once per scan. A rule that rates a file rebuildable
// by the words of its path (logs, a cache, Xcode's build data, an editor's index) holds only in
// the places those words are made for; the same words anywhere else (a drone's logs/ folder in
// Documents, a project's cache/) name the user's own data, which is then rated by the rules
// after it, never safe. Nothing inside a personal folder is ever rated safe by a name.
struct Places {
    // $XDG_CACHE_HOME, ~/.cache, ~/Library/Caches.
    std::vector<std::string> cacheFolders;
    // ~/.config, ~/.local/share, ~/.local/state (and their variables' folders), ~/.var/app,
    // ~/Library/Application Support.
    std::vector<std::string> appDataFolders;
    // ~/Library/Developer: Xcode's build data, device support files, simulators.
    std::vector<std::string> developerFolders;
    // ~/Library/Logs.
    std::vector<std::string> logFolders;
    // Desktop, Documents, Downloads, Music, Pictures, Movies, Videos and the desktop's names
    // for them.
    std::vector<std::string> personalFolders;
    static Places of(const fs::path& home);
};

Info classify(const fs::path& url, const Places& places);

}  // namespace FileClassifier
