// Test entry point. Before any test runs, the process is moved into a fresh sandbox below the
// build folder: HOME, the XDG folders, TMPDIR and ORBELLE_DEFAULTS all point there, so no test
// can reach the real home, Trash, configuration or temporary folder. The sandbox is removed at
// exit unless ORBELLE_KEEP_SANDBOX is set.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::error_code ec;
    const fs::path base = ORBELLE_TEST_SANDBOX;
    fs::create_directories(base, ec);
    std::string pattern = (base / "run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path run = pattern;
    const auto dir = [&](const char* name) {
        fs::path p = run / name;
        fs::create_directories(p);
        return p.string();
    };
    ::setenv("HOME", dir("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", dir("cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir("runtime").c_str(), 1);
    ::setenv("TMPDIR", dir("tmp").c_str(), 1);
    ::setenv("ORBELLE_DEFAULTS", (run / "config" / "defaults.json").c_str(), 1);
    ::unsetenv("ORBELLE_TIMING");

    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();

    if (std::getenv("ORBELLE_KEEP_SANDBOX") == nullptr) {
        // Tests may leave read-only folders behind; make them writable before removing.
        for (auto it = fs::recursive_directory_iterator(run, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink(ec) && it->is_directory(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(run, ec);
    }
    return status;
}
