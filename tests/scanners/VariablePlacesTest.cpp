// A variable names a place; it grants no licence. The folder of XDG_CACHE_HOME turns its
// entries into application caches deleted for good, into package caches and into files the
// classifier rates rebuildable; XDG_DATA_HOME's holds the Trash that gets emptied. Pointed at
// the user's own data (a personal folder, a project, the home, "/"), each category keeps to its
// default place instead. The fake home is the process's own home here, as the variables count
// only for it.
#include "ScannerWorld.h"

#include "engine/FileClassifier.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using testfs::allocatedFile;

namespace {

constexpr std::uint64_t MB = 1'000'000;

struct VariablePlaces : ::testing::Test {
    ScannerWorld w;
    testfs::ScopedEnv ownHome{"HOME", w.home.string()};
    testfs::ScopedEnv defaultCache{"XDG_CACHE_HOME", (w.home / ".cache").string()};
    testfs::ScopedEnv defaultData{"XDG_DATA_HOME", (w.home / ".local/share").string()};
    testfs::ScopedEnv defaultConfig{"XDG_CONFIG_HOME", (w.home / ".config").string()};
    testfs::ScopedEnv defaultState{"XDG_STATE_HOME", (w.home / ".local/state").string()};

    void SetUp() override {
        fs::create_directory_symlink("/proc", w.sys("/proc"));  // the fake root reads the real process table
        // A hidden folder of the desktop's documents, and a tool checked out below ~/.local.
        testfs::writeText(w.home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/.belgeler\"\n");
        testfs::makeDir(w.home / ".local/src/tool/.git");
        testfs::makeDir(w.home / ".local/src/npmtool");
        testfs::writeText(w.home / ".local/src/npmtool/package.json", "{}");
        testfs::makeDir(w.home / "Projects/app/.git");
        testfs::makeDir(w.home / "Documents");
        allocatedFile(w.home / ".cache/appcache/x", 30 * MB);
        allocatedFile(w.home / ".cache/thumbnails/x", 25 * MB);
    }

    std::vector<fs::path> applicationCaches() {
        const auto items = w.scanner.scanSystemJunk().items;
        const ScanItem* item = findItem(items, "Uygulama önbellekleri");
        std::vector<fs::path> paths = item != nullptr ? item->paths : std::vector<fs::path>{};
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

}  // namespace

// Where XDG_CACHE_HOME leads, and whether that folder counts as the cache folder: its entries
// offered as application and package caches and rated rebuildable, or ~/.cache read instead.
TEST_F(VariablePlaces, ACacheVariableNamingTheUsersDataLendsNoLicence) {
    const fs::path h = w.home;
    const fs::path outside = testfs::makeDir(w.dir / "fast/cache");
    fs::create_directory_symlink(h / "Documents", h / ".cache-link");  // hidden name, leads to Documents
    fs::create_directory_symlink(outside, h / ".fastcache");          // leads to a cache disk
    struct Case {
        fs::path folder;
        bool lends;
        bool fill = true;  // false: nothing is written there ("/", the folder above the home)
    };
    const Case cases[] = {
        {h / "Documents", false},
        {h / "Documents/cache", false},
        {h / ".belgeler/cache", false},      // a personal folder by user-dirs, hidden
        {h / "Projects/app/cache", false},
        {h / ".local/src/tool/cache", false},  // a git work tree below a hidden folder
        {h / ".local/src/npmtool", false},     // a project by its marker
        {h / ".local/share", false},           // the data folder is not made for caches
        {h / ".local", false},                 // nor a folder holding it
        {h / ".cache-link", false},
        {h, false},
        {h.parent_path(), false, false},
        {"/", false, false},
        {h / ".cache", true},
        {h / ".xdg/cache", true},
        {h / ".fastcache", true},
        {outside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const testfs::ScopedEnv variable("XDG_CACHE_HOME", c.folder.string());
        const fs::path real = Paths::resolveExistingPrefix(c.folder);
        std::vector<fs::path> mine;
        if (c.fill) {
            for (const char* entry : {"tez", "veri"}) mine.push_back(allocatedFile(c.folder / entry / "x", 30 * MB).parent_path());
            allocatedFile(c.folder / "pip/x", 30 * MB);
        }
        const bool isDefault = c.folder == h / ".cache";
        std::vector<fs::path> expected = {h / ".cache/appcache", h / ".cache/thumbnails"};
        if (c.lends) expected = isDefault ? std::vector<fs::path>{h / ".cache/appcache", h / ".cache/thumbnails", h / ".cache/tez",
                                                                   h / ".cache/veri"}
                                          : mine;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(applicationCaches(), expected);
        EXPECT_EQ(SystemPaths::cacheHome(h), c.lends ? Paths::standardize(c.folder) : h / ".cache");

        const auto packages = w.scanner.scanPackageCaches().items;
        const bool pipOffered = std::any_of(packages.begin(), packages.end(), [&](const ScanItem& i) {
            return std::any_of(i.paths.begin(), i.paths.end(), [&](const fs::path& p) { return p == c.folder / "pip"; });
        });
        EXPECT_EQ(pipOffered, c.lends && c.fill);

        const auto rating = FileClassifier::classify(c.folder / "tez/x", FileClassifier::Places::of(h));
        EXPECT_EQ(rating.safety == Safety::safe, c.lends) << rating.hint;

        if (c.fill)
            for (const char* entry : {"tez", "veri", "pip"}) fs::remove_all(real / entry);
    }
}

// The data, configuration and state variables follow the same rule: the Trash of a data
// folder named by the variable is read and emptied only where that folder is made for it.
TEST_F(VariablePlaces, TheOtherVariablesNamingTheUsersDataFallBackToTheirDefaults) {
    const fs::path h = w.home;
    struct Case {
        const char* variable;
        fs::path (*place)(const fs::path&);
        fs::path fallback;
    };
    const Case variables[] = {
        {"XDG_DATA_HOME", SystemPaths::dataHome, h / ".local/share"},
        {"XDG_CONFIG_HOME", SystemPaths::configHome, h / ".config"},
        {"XDG_STATE_HOME", SystemPaths::stateHome, h / ".local/state"},
    };
    const fs::path refused[] = {h, h / "Documents", h / "Projects/app", h / ".cache", "/"};
    for (const Case& v : variables) {
        for (const fs::path& folder : refused) {
            const testfs::ScopedEnv variable(v.variable, folder.string());
            EXPECT_EQ(v.place(h), v.fallback) << v.variable << "=" << folder;
        }
        const testfs::ScopedEnv variable(v.variable, (h / ".xdg/own").string());
        EXPECT_EQ(v.place(h), h / ".xdg/own") << v.variable;
    }

    // A data variable naming the home would make ~/Trash the Trash: the user's folder of that
    // name is never offered for emptying.
    allocatedFile(h / "Trash/files/tez.pdf", 12 * MB);
    allocatedFile(h / ".local/share/Trash/files/old.iso", 12 * MB);
    const testfs::ScopedEnv data("XDG_DATA_HOME", h.string());
    EXPECT_EQ(Trash::folder(h), h / ".local/share/Trash");
    const auto items = w.scanner.scanSystemJunk().items;
    const ScanItem* trash = findItem(items, "Çöp Kutusu");
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->paths, std::vector<fs::path>{h / ".local/share/Trash/files/old.iso"});
}
