// Environment changes happen in main before any thread exists, as setenv requires.
#include "Sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace sandbox {

fs::path enter() {
    std::error_code ec;
    const fs::path base = ORBELLE_TEST_SANDBOX;
    // An error is ignored here because mkdtemp fails next if the base folder is missing.
    fs::create_directories(base, ec);
    std::string pattern = (base / "run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return {};
    }
    const fs::path run = pattern;
    // Creates the folder before its path goes into the environment, so each variable set through
    // it names an existing folder.
    const auto dir = [&](const char* name) {
        fs::path p = run / name;
        fs::create_directories(p);
        return p.string();
    };
    ::setenv("HOME", dir("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", dir("cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", dir("state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir("runtime").c_str(), 1);
    // The runtime folder must be open to its owner alone. Replacing the mode drops the group and
    // other bits that creation may have left.
    fs::permissions(run / "runtime", fs::perms::owner_all, fs::perm_options::replace, ec);
    ::setenv("TMPDIR", dir("tmp").c_str(), 1);
    ::setenv("ORBELLE_DEFAULTS", (run / "config" / "defaults.json").c_str(), 1);
    ::unsetenv("ORBELLE_TIMING");
    return run;
}

void leave(const fs::path& run) {
    // Being set is enough to keep the sandbox, whatever the value.
    if (run.empty() || std::getenv("ORBELLE_KEEP_SANDBOX") != nullptr)
        return;
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = fs::recursive_directory_iterator(run, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because permissions() follows them and would change a target outside
        // the sandbox. A folder is made accessible before the iterator's next step enters it.
        if (!it->is_symlink(ec) && it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(run, ec);
}

}  // namespace sandbox
