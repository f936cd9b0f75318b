// A fake home that is the current user's home for a test's duration: $HOME and $XDG_DATA_HOME
// point into a fresh folder, so whatever reads "the user's home" (the cleaner's standard
// protection rules, its Trash, the stored settings' home) finds this one. Single-threaded use
// from the test body; declare it before anything that reads the home.
#pragma once

#include "TestFs.h"

#include <filesystem>

namespace testfs {

struct CurrentUserHome {
    TempDir dir{"home"};
    ScopedEnv home{"HOME", dir.path().string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir.path() / ".local/share").string()};

    std::filesystem::path operator/(const std::filesystem::path& rel) const { return dir / rel; }
    const std::filesystem::path& path() const { return dir.path(); }
    std::filesystem::path trash() const { return dir / ".local/share/Trash"; }
};

}  // namespace testfs
