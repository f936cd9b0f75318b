// The sandbox every test binary runs in: a fresh folder below the build folder holding the
// home, the XDG folders, the temporary folder and the stored-values file, all set in the
// environment before any test runs, so no test can reach the real home, Trash, configuration
// or temporary folder. Used by the test mains only, before any thread starts.
#pragma once

#include <filesystem>

namespace sandbox {

// Creates the sandbox and points the environment at it; returns its folder (empty on failure).
std::filesystem::path enter();
// Removes the sandbox unless ORBELLE_KEEP_SANDBOX is set.
void leave(const std::filesystem::path& run);

}  // namespace sandbox
