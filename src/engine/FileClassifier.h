// Tells, for one large file or folder of the home folder, what it most likely is and how risky
// its removal is. A fixed, ordered list of rules over the ASCII-lower-cased path, name and
// extension; the first rule that matches decides. Pure string tests, no disk access, no state:
// safe from any thread and cheap enough for thousands of calls in one scan.
#pragma once

#include "engine/Models.h"

#include <string>

namespace FileClassifier {

struct Info {
    std::string hint;  // Turkish: what it is and what to do with it
    Safety safety = Safety::confirm;
    DeletePolicy policy = DeletePolicy::trash;
};

Info classify(const fs::path& url);

}  // namespace FileClassifier
