/*
 * Checks how installed applications are found, which folders and files count as theirs, and how
 * they are sorted by idle time or size. Each test works on a small machine in a temporary folder
 * with its own home and system root, fills it with bundles, AppImages and folders, and compares
 * the answers of AppInventory with paths relative to it. The first fixture has the macOS folder
 * layout, a derived one adds the variables of a Linux desktop, and the table of trace rules builds
 * a fresh machine per case. Environment and overrides hold for the whole process, so they must be
 * in place before AppInventory is called and be put back afterwards.
 */
#include "uninstaller/AppInventory.h"

#include "engine/AppSettings.h"
#include "engine/RunningApps.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Writes the Info.plist of a bundle as XML. The dictionary takes over the string nodes, so freeing
// it releases them too, while the XML buffer is a separate allocation that is freed on its own
// once its bytes are copied.
void writeInfo(const fs::path& bundle, const std::vector<std::pair<std::string, std::string>>& keys) {
    plist_t dict = plist_new_dict();
    for (const auto& [k, v] : keys) plist_dict_set_item(dict, k.c_str(), plist_new_string(v.c_str()));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &out, &length);
    testfs::writeText(bundle / "Contents/Info.plist", std::string(out, length));
    std::free(out);
    plist_free(dict);
}

// A fake machine: its own home (the inventory reads $HOME) and system root.
struct Inventory : ::testing::Test {
    // The order of the members matters: the folder is made first, then the paths in it, then the
    // overrides that point to them. Destruction runs backwards, so the overrides end while the
    // folder still exists.
    testfs::TempDir dir{"inv"};
    fs::path home = testfs::makeDir(dir / "home");
    fs::path root = testfs::makeDir(dir / "root");
    fs::path apps = testfs::makeDir(root / "Applications");
    fs::path library = home / "Library";
    SystemPaths::ScopedOverride roots{root, std::nullopt};
    // Starts with no running application, since the programs of the real machine would otherwise
    // influence the guesses about last use.
    RunningApps::ScopedOverride running{{}};
    // Copied into a string because setenv may change the buffer getenv points to. HOME has to be
    // set when the test starts, as no string can be made from a null pointer.
    std::string savedHome = std::getenv("HOME");
    Scanner scanner{home};

    void SetUp() override { ::setenv("HOME", home.c_str(), 1); }
    void TearDown() override { ::setenv("HOME", savedHome.c_str(), 1); }

    // An empty name leaves CFBundleName out of the plist, so that the fallback to the file name
    // can be tested.
    fs::path app(const fs::path& bundle, const std::string& id, const std::string& name = "") {
        std::vector<std::pair<std::string, std::string>> keys = {{"CFBundleIdentifier", id}};
        if (!name.empty()) keys.emplace_back("CFBundleName", name);
        writeInfo(bundle, keys);
        return bundle;
    }
    // Relative to the temporary folder, not to the home, so the prefix home/ or root/ tells two
    // applications of the same name apart.
    std::vector<std::string> listedPaths() {
        std::vector<std::string> out;
        for (const auto& a : AppInventory::list()) out.push_back(Paths::relativeToHome(a.url, dir.path()));
        return out;
    }
    // Sorted by path, which makes the comparison independent of the order by size in which the
    // traces arrive.
    std::vector<std::string> traceNames(const std::vector<Leftover>& ls) {
        std::vector<std::string> out;
        for (const auto& l : ls) out.push_back(Paths::relativeToHome(l.url, library));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(Inventory, LoadReadsNamesAndNeedsAnIdentifier) {
    writeInfo(apps / "Shown.app", {{"CFBundleIdentifier", "com.x.shown"}, {"CFBundleName", "Plain"}, {"CFBundleDisplayName", "Shown Name"}});
    app(apps / "Named.app", "com.x.named", "Named Bundle");
    app(apps / "Foo.app", "com.x.foo");
    writeInfo(apps / "NoId.app", {{"CFBundleName", "NoId"}});
    // The display name wins over the bundle name, which wins over the file name: Shown.app has
    // both keys and gives "Shown Name", Named.app gives "Named Bundle", and Foo.app has neither
    // and gives "Foo".
    EXPECT_EQ(AppInventory::load(apps / "Shown.app")->name, "Shown Name");
    EXPECT_EQ(AppInventory::load(apps / "Named.app")->name, "Named Bundle");
    EXPECT_EQ(AppInventory::load(apps / "Foo.app")->name, "Foo");
    EXPECT_EQ(AppInventory::load(apps / "NoId.app"), std::nullopt);
    // On a case-sensitive file system nothing has this path; elsewhere it names Foo.app, and the
    // spelling of the extension must still refuse it.
    EXPECT_EQ(AppInventory::load(apps / "Foo.APP"), std::nullopt);
    const auto foo = AppInventory::load(apps / "Foo.app");
    // Zero although the bundle holds a plist: loading does not measure the size or guess the last
    // use.
    EXPECT_EQ(foo->appBytes, 0);
    EXPECT_FALSE(foo->lastUsed);
}

TEST_F(Inventory, ListSearchesTwoRootsOneLevelDeepAndSkipsProtectedApps) {
    app(apps / "A.app", "com.x.a");
    app(apps / ".Hidden.app", "com.x.hidden");
    app(apps / "Utilities/.Inner.app", "com.x.inner");  // a leading dot inside a subfolder still counts
    app(apps / "Deep/Sub/Too.app", "com.x.too");        // two levels down: not listed
    app(apps / "Safari.app", "com.apple.Safari");
    // An identifier in capitals is still recognised as protected, so this one is missing from the
    // list.
    app(apps / "Self.app", "COM.VENHOLLIS.ORBELLE");
    app(root / "System/Applications/Sys.app", "com.x.sys");
    app(home / "Applications/A.app", "com.x.a");  // the same app in both roots: listed twice
    auto listed = listedPaths();
    std::sort(listed.begin(), listed.end());
    // Three of eight bundles remain. .Hidden.app has its dot at the top level, Too.app lies too
    // deep, Safari and Self are protected, and Sys.app is in neither of the two roots.
    EXPECT_EQ(listed, (std::vector<std::string>{"home/Applications/A.app", "root/Applications/A.app",
                                                "root/Applications/Utilities/.Inner.app"}));
    // Protection by place holds below the overridden root as well as for the plain
    // /System/Applications path.
    EXPECT_TRUE(AppInventory::isProtected(root / "System/Applications/Sys.app", "com.x.sys"));
    EXPECT_TRUE(AppInventory::isProtected("/System/Applications/Any.app", "com.x.any"));
}

TEST_F(Inventory, BundleIdentifierTraces) {
    // Each path gets a file x inside it, so even the names ending in .plist or .binarycookies are
    // folders here; a trace is recognised by its name and place.
    for (const char* rel : {"Application Support/com.example.app", "Preferences/com.example.app.plist",
                            "Application Support/com.example.app.agent", "Saved Application State/Com.Example.App.savedState",
                            "Cookies/com.example.app.binarycookies", "Preferences/com.example.app.agent.plist",
                            "Caches/com.example.app.a.b", "Caches/com.example.application",
                            "Group Containers/ABCDE12345.com.example.app", "Group Containers/group.com.example.app",
                            "Group Containers/com.example.app"})
        testfs::writeFile(library / rel / "x", 10);
    // The identifier is spelled in another case than the folders, so matching must ignore case.
    // The name matches none of them, which keeps name matches out of this test.
    InstalledApp a{.url = apps / "Example.app", .name = "Something", .bundleID = "COM.example.APP"};
    const auto traces = AppInventory::leftovers(a, scanner);
    // Eight of the eleven paths are traces. com.example.app.a.b is two parts longer than the
    // identifier, where one part, as in .agent, is accepted; com.example.application only begins
    // with the same letters; and the bare identifier in Group Containers lacks the prefix the
    // other two have.
    EXPECT_EQ(traceNames(traces),
              (std::vector<std::string>{"Application Support/com.example.app", "Application Support/com.example.app.agent",
                                        "Cookies/com.example.app.binarycookies", "Group Containers/ABCDE12345.com.example.app",
                                        "Group Containers/group.com.example.app", "Preferences/com.example.app.agent.plist",
                                        "Preferences/com.example.app.plist", "Saved Application State/Com.Example.App.savedState"}));
    for (const auto& t : traces) EXPECT_FALSE(t.byName);
    const auto group = std::find_if(traces.begin(), traces.end(), [](auto& t) { return t.kind == "Paylaşılan veri"; });
    EXPECT_NE(group, traces.end());
}

TEST_F(Inventory, NameTracesAndLabels) {
    testfs::writeFile(library / "Application Support/example/x", 100000);
    testfs::writeFile(library / "Caches/Example/x", 10);
    testfs::writeFile(library / "Preferences/Example.plist", 10);
    testfs::writeFile(library / "Application Support/com.example.both/x", 10);
    InstalledApp a{.url = apps / "Example.app", .name = "Example", .bundleID = "com.example.app"};
    const auto traces = AppInventory::leftovers(a, scanner);
    // Two of the four paths: Preferences/Example.plist is not taken on the strength of a name
    // alone, and com.example.both belongs to another identifier.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].url, library / "Application Support/example");  // largest first
    EXPECT_EQ(traces[0].kind, "Uygulama verisi");
    EXPECT_TRUE(traces[0].byName);
    EXPECT_EQ(traces[1].kind, "Önbellek");

    // A name equal to the identifier: found once, as an identifier match.
    InstalledApp b{.url = apps / "com.example.both.app", .name = "com.example.both", .bundleID = "com.example.both"};
    const auto both = AppInventory::leftovers(b, scanner);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_FALSE(both[0].byName);
}

TEST_F(Inventory, ProtectedTracesAreLeftOut) {
    // A trace that is a git repository is refused by the protection rules.
    testfs::writeFile(library / "Application Support/com.example.app/.git/HEAD", 10);
    // An ordinary trace beside the repository, so the test also fails if nothing is found at all.
    testfs::writeFile(library / "Caches/com.example.app/x", 10);
    InstalledApp a{.url = apps / "Example.app", .name = "Example", .bundleID = "com.example.app"};
    EXPECT_EQ(traceNames(AppInventory::leftovers(a, scanner)), std::vector<std::string>{"Caches/com.example.app"});
}

TEST_F(Inventory, LastUseGuessesAndIdleOrdering) {
    testfs::writeFile(library / "Caches/com.example.app/x", 10);
    InstalledApp a{.url = apps / "Example.app", .name = "Example", .bundleID = "com.example.app"};
    // Without collected traces and without a running program there is nothing to guess from, so
    // the result stays empty.
    EXPECT_FALSE(AppInventory::guessLastUsed(a));
    a.leftovers = AppInventory::leftovers(a, scanner);
    // The age is set after the traces were collected, and the guess must still give 12 days: it
    // goes by the time the folder has when the guess is made.
    testfs::setAgeDays(library / "Caches/com.example.app", 12);
    const auto guessed = AppInventory::guessLastUsed(a);
    ASSERT_TRUE(guessed);
    a.lastUsed = guessed;
    EXPECT_EQ(a.daysUnused(), 12);
    {
        // A running application counts as used now, whatever the age of its traces, so the 12 days
        // drop to 0.
        RunningApps::ScopedOverride runs({RunningApp{"com.example.app", "Example"}});
        a.lastUsed = AppInventory::guessLastUsed(a);
        EXPECT_EQ(a.daysUnused(), 0);
    }

    using namespace std::chrono;
    const auto now = system_clock::now();
    std::vector<InstalledApp> list = {
        InstalledApp{.url = "/a", .lastUsed = now - hours(23)},
        InstalledApp{.url = "/b", .lastUsed = now - hours(25)},
        InstalledApp{.url = "/c"},
        InstalledApp{.url = "/d", .lastUsed = now - hours(24 * 10000)},
    };
    // Whole days, rounded down: 23 hours are 0 days, 25 hours are 1 day, and an unknown last use
    // gives no number rather than 0.
    EXPECT_EQ(list[0].daysUnused(), 0);
    EXPECT_EQ(list[1].daysUnused(), 1);
    EXPECT_FALSE(list[2].daysUnused());
    // Longest idle first. An application with an unknown last use comes after the one idle for
    // 10000 days and before the one idle for a single day.
    AppInventory::sortByIdle(list);
    EXPECT_EQ(list[0].url, "/d");
    EXPECT_EQ(list[1].url, "/c");
    EXPECT_EQ(list[2].url, "/b");

    std::vector<InstalledApp> sized = {InstalledApp{.url = "/s", .appBytes = 5},
                                       InstalledApp{.url = "/t", .appBytes = 1, .leftovers = {Leftover{.bytes = 10}}}};
    // The traces count towards the size: /t has 1 + 10 = 11 bytes and goes before /s with 5,
    // though its bundle is the smaller one.
    AppInventory::sortBySize(sized);
    EXPECT_EQ(sized[0].url, "/t");
    EXPECT_EQ(sized[0], (InstalledApp{.url = "/t"}));  // identity is the path alone
}

namespace {

// The same machine seen as a Linux home: the user's folders are the home's own, as the
// desktop's variables name them.
struct LinuxInventory : Inventory {
    // The base class is built first, so home already exists when these members point the variables
    // into it.
    testfs::ScopedEnv config{"XDG_CONFIG_HOME", (home / ".config").string()};
    testfs::ScopedEnv data{"XDG_DATA_HOME", (home / ".local/share").string()};
    testfs::ScopedEnv cache{"XDG_CACHE_HOME", (home / ".cache").string()};
    testfs::ScopedEnv state{"XDG_STATE_HOME", (home / ".local/state").string()};
    fs::path share = home / ".local/share";
    fs::path appImage = home / "Applications/Tool-1.2-x86_64.AppImage";

    void SetUp() override {
        Inventory::SetUp();
        testfs::writeFile(appImage, 5000);
        // The path in Exec is quoted and followed by the field code %U, which must not be taken
        // for a part of it. The file name without .desktop, here tool, becomes the identifier of
        // the application.
        testfs::writeText(share / "applications/tool.desktop",
                          "[Desktop Entry]\nName=Tool\nExec=\"" + appImage.string() + "\" %U\nIcon=tool\n");
    }
    // Hides the version of the base class: paths are relative to the home instead of Library, each
    // followed by its label, and a match by name alone is marked " (ad)".
    std::vector<std::string> traceNames(const std::vector<Leftover>& ls) {
        std::vector<std::string> out;
        for (const auto& l : ls) out.push_back(Paths::relativeToHome(l.url, home) + (l.byName ? " (ad)" : "") + " · " + l.kind);
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

// A Linux user's AppImage is an application of the inventory, named by the entry that starts
// it; its traces are that entry, its own icons and the folders named after it, never another
// theme's icon, another application's folder or a protected one.
TEST_F(LinuxInventory, AnAppImageIsListedWithItsEntryIconsAndFolders) {
    app(apps / "A.app", "com.x.a");
    const auto listed = AppInventory::list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].url, apps / "A.app");  // bundles first
    // Refers into `listed`, which therefore has to stay alive and unchanged for as long as tool is
    // used.
    const InstalledApp& tool = listed[1];
    EXPECT_EQ(tool.url, appImage);
    EXPECT_EQ(tool.name, "Tool");
    EXPECT_EQ(tool.bundleID, "tool");
    EXPECT_EQ(tool.kind, InstalledApp::Kind::userApplication);

    testfs::writeFile(share / "icons/hicolor/256x256/apps/tool.png", 10);
    testfs::writeFile(share / "icons/hicolor/scalable/apps/tool.svg", 10);
    testfs::writeFile(share / "icons/Papirus/48x48/apps/tool.svg", 10);  // the theme's, not the app's
    testfs::writeFile(home / ".config/Tool/settings.json", 10);
    testfs::writeFile(home / ".cache/tool/blob", 10);
    testfs::writeFile(home / ".local/state/Tool/history", 10);
    testfs::writeFile(share / "Tool-1.2/x", 10);          // not its name
    testfs::writeFile(home / ".config/toolbox/x", 10);    // another application
    testfs::writeFile(share / "tool/.git/HEAD", 10);      // a repository: protected
    // Five of the nine files written here lead to a trace, and the entry itself is the sixth.
    // Folders match the identifier without regard to case, Tool as well as tool, and none carries
    // the " (ad)" mark because the identifier comes from the entry.
    EXPECT_EQ(traceNames(AppInventory::leftovers(tool, scanner)),
              (std::vector<std::string>{".cache/tool · Önbellek", ".config/Tool · Ayarlar",
                                        ".local/share/applications/tool.desktop · Başlatıcı",
                                        ".local/share/icons/hicolor/256x256/apps/tool.png · Simge",
                                        ".local/share/icons/hicolor/scalable/apps/tool.svg · Simge",
                                        ".local/state/Tool · Durum verisi"}));

    // Without its entry the file name gives the name, and folders of that name match by name.
    fs::remove(share / "applications/tool.desktop");
    const auto bare = AppInventory::list();
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[1].name, "Tool");
    // Tool-1.2-x86_64.AppImage is cut before its version, so the identifier now has the spelling
    // of the file name instead of that of the entry.
    EXPECT_EQ(bare[1].bundleID, "Tool");
    const auto traces = AppInventory::leftovers(bare[1], scanner);
    // The folders in .cache, .config and .local/state remain. The two icons are no longer claimed,
    // since the entry that named them is gone.
    EXPECT_EQ(traces.size(), 3u);
}

// The program itself is never offered, also when it runs as an AppImage.
TEST_F(LinuxInventory, OurOwnAppImageIsProtected) {
    // Shows that the application is listed without the variable, so the empty list below is the
    // variable's doing.
    EXPECT_EQ(AppInventory::list().size(), 1u);
    // The AppImage runtime sets APPIMAGE to the path of the file that was started; here it names
    // the only application there is.
    testfs::ScopedEnv self("APPIMAGE", appImage.string());
    EXPECT_TRUE(AppInventory::list().empty());
}

namespace {

// A Linux machine for the trace rules, fresh per case: its own home (the process's, with the
// desktop's variables pointing into it), settings store, system root and search path; no
// Flatpak variable.
struct TraceWorld {
    testfs::TempDir dir{"traces"};
    fs::path home = testfs::makeDir(dir / "home");
    fs::path root = testfs::makeDir(dir / "root");
    fs::path share = home / ".local/share";
    fs::path config = home / ".config";
    SystemPaths::ScopedOverride roots{root, std::nullopt};
    RunningApps::ScopedOverride running{{}};
    testfs::ScopedEnv homeVar{"HOME", home.string()};
    testfs::ScopedEnv configVar{"XDG_CONFIG_HOME", config.string()};
    testfs::ScopedEnv dataVar{"XDG_DATA_HOME", share.string()};
    testfs::ScopedEnv cacheVar{"XDG_CACHE_HOME", (home / ".cache").string()};
    testfs::ScopedEnv stateVar{"XDG_STATE_HOME", (home / ".local/state").string()};
    testfs::ScopedEnv dataDirs{"XDG_DATA_DIRS", ""};
    testfs::ScopedEnv defaults{"ORBELLE_DEFAULTS", (dir / "defaults.json").string()};
    // The system folders in this path are looked up below `root`: the chromium case puts its
    // program into root/usr/bin. Programs of the real machine must not decide a case.
    testfs::ScopedEnv searchPath{"PATH", (home / ".local/bin").string() + ":/usr/local/bin:/usr/bin:/bin"};
    testfs::ScopedEnv flatpakUser{"FLATPAK_USER_DIR", ""};
    testfs::ScopedEnv flatpakSystem{"FLATPAK_SYSTEM_DIR", ""};

    fs::path appImage(const std::string& file) { return testfs::writeFile(home / "Applications" / file, 5000); }
    // The entry belongs to an application through `exec`, which must be that application's path.
    // Its file name gives both Name and identifier, and `extra` holds whole lines with their line
    // ends, such as an Icon line.
    void entry(const std::string& file, const fs::path& exec, const std::string& extra = "") {
        testfs::writeText(share / "applications" / file,
                          "[Desktop Entry]\nName=" + Paths::stem(file) + "\nExec=\"" + exec.string() + "\" %U\n" + extra);
    }
    void executable(const fs::path& path) {
        testfs::writeText(path, "#!/bin/sh\n");
        // A newly written file is not executable and would not count as a program on the search
        // path.
        fs::permissions(path, fs::perms::owner_all);
    }
    // The traces of the listed application at `app`, home-relative, marked " (ad)" when
    // matched by name, with their label; sorted.
    std::vector<std::string> traces(const fs::path& app) {
        // Goes through the list rather than loading the path directly, so each case also requires
        // that the application is found in the first place.
        for (const auto& a : AppInventory::list()) {
            if (a.url != app) continue;
            std::vector<std::string> out;
            for (const auto& l : AppInventory::leftovers(a, Scanner{home}))
                out.push_back(Paths::relativeToHome(l.url, home) + (l.byName ? " (ad)" : "") + " · " + l.kind);
            std::sort(out.begin(), out.end());
            return out;
        }
        // An application without traces gives an empty list too, so a missing one has to be
        // reported as a failure; otherwise the cases that expect nothing would pass without
        // testing anything.
        ADD_FAILURE() << app << " is not listed";
        return {};
    }
};

}  // namespace

// A Linux application's trace is a folder or file that only it uses. Each case is a door
// through which removing one AppImage took what the user or another program still needs: a
// folder the desktop shares, one another version or an installed program of the same name
// uses, a repository, a whole icon theme, a protected folder.
TEST(LinuxTraces, OnlyWhatNothingElseMayUseIsATrace) {
    struct Case {
        const char* name;
        std::function<std::vector<fs::path>(TraceWorld&)> build;  // the applications looked at
        std::vector<std::string> traces;                          // of each of them
    };
    // The table holds only functions. No file is made until the loop at the end calls one of them
    // with its own world.
    const Case cases[] = {
        {"an identifier from the file name matches by name only",
         [](TraceWorld& w) {
             // There is no desktop entry, so the name Gadget comes from the file name, cut before
             // the version, and the match carries the " (ad)" mark.
             testfs::writeFile(w.config / "Gadget/settings.json", 10);
             return std::vector<fs::path>{w.appImage("Gadget-2.0-x86_64.AppImage")};
         },
         {".config/Gadget (ad) · Ayarlar"}},
        {"the identifier of a desktop entry matches exactly",
         [](TraceWorld& w) {
             // Same file, but gadget.desktop now supplies the identifier: the folder matches
             // without the mark, and the entry becomes a trace as well.
             const fs::path app = w.appImage("Gadget-2.0-x86_64.AppImage");
             w.entry("gadget.desktop", app);
             testfs::writeFile(w.config / "gadget/settings.json", 10);
             return std::vector<fs::path>{app};
         },
         {".config/gadget · Ayarlar", ".local/share/applications/gadget.desktop · Başlatıcı"}},
        {"folders the desktop shares",
         [](TraceWorld& w) {
             // Each of these four folders has the very name of one of the applications below, once
             // version and case are set aside, as with Pulse-17 and pulse. A match by name would
             // hand over data that the whole desktop uses.
             testfs::writeFile(w.config / "git/config", 10);
             testfs::writeFile(w.config / "dconf/user", 10);
             testfs::writeFile(w.share / "keyrings/login.keyring", 10);
             testfs::writeFile(w.config / "pulse/cookie", 10);
             return std::vector<fs::path>{w.appImage("git.AppImage"), w.appImage("dconf.AppImage"),
                                          w.appImage("Pulse-17.AppImage"), w.appImage("Keyrings-1.0.AppImage")};
         },
         {}},
        {"another version of the same application",
         [](TraceWorld& w) {
             // Both files come down to the name krita, and the other version lies in AppImages
             // instead of Applications. The brushes may belong to either, so neither may claim
             // them.
             testfs::writeFile(w.share / "krita/resources/brush.kpp", 10);
             testfs::writeFile(w.home / "AppImages/krita-5.2.2-x86_64.AppImage", 5000);
             return std::vector<fs::path>{w.appImage("krita-5.1.0-x86_64.AppImage")};
         },
         {}},
        {"a package's desktop entry of that name",
         [](TraceWorld& w) {
             // The entry's file name is longer than the AppImage's name, but its Name, command and
             // icon all say krita. The installed package uses the same folder, which therefore
             // stays.
             testfs::writeText(w.root / "usr/share/applications/org.kde.krita.desktop",
                               "[Desktop Entry]\nName=Krita\nExec=krita %F\nIcon=krita\n");
             testfs::writeFile(w.share / "krita/resources/brush.kpp", 10);
             return std::vector<fs::path>{w.appImage("krita-5.1.0-x86_64.AppImage")};
         },
         {}},
        {"an executable of that name on the search path",
         [](TraceWorld& w) {
             // No desktop entry exists for this program; being on the search path is enough, and
             // the different case of Chromium does not hide it.
             w.executable(w.root / "usr/bin/chromium");
             testfs::writeFile(w.config / "chromium/Default/Cookies", 10);
             return std::vector<fs::path>{w.appImage("Chromium-120.AppImage")};
         },
         {}},
        {"a link to the application itself on the search path",
         [](TraceWorld& w) {
             const fs::path app = w.appImage("Gadget-2.0-x86_64.AppImage");
             testfs::makeDir(w.home / ".local/bin");
             // The link leads back to the AppImage, so the command gadget is not a second program,
             // and the folder remains a trace. It keeps its mark, because a link is no desktop
             // entry.
             fs::create_symlink(app, w.home / ".local/bin/gadget");
             testfs::writeFile(w.config / "gadget/settings.json", 10);
             return std::vector<fs::path>{app};
         },
         {".config/gadget (ad) · Ayarlar"}},
        {"a Flatpak of that ID",
         [](TraceWorld& w) {
             // Only the last part of the ID, Viewer, agrees with the name of the AppImage, and the
             // installed folder alone is enough to count.
             testfs::makeDir(w.root / "var/lib/flatpak/app/org.example.Viewer/current");
             testfs::writeFile(w.config / "viewer/settings.json", 10);
             return std::vector<fs::path>{w.appImage("Viewer-3.AppImage")};
         },
         {}},
        {"Flatpak installations that cannot be read",
         [](TraceWorld& w) {
             // A folder stands where a configuration file is expected, so the places of the
             // Flatpak installations stay unknown. In doubt the settings folder is kept; the entry
             // is still offered, since it starts this very AppImage.
             testfs::makeDir(w.root / "etc/flatpak/installations.d/extra.conf");  // not a readable file
             testfs::writeFile(w.config / "gadget/settings.json", 10);
             const fs::path app = w.appImage("Gadget-2.0-x86_64.AppImage");
             w.entry("gadget.desktop", app);
             return std::vector<fs::path>{app};
         },
         {".local/share/applications/gadget.desktop · Başlatıcı"}},
        {"a repository inside, at any depth",
         [](TraceWorld& w) {
             // The repository sits two folders below Gadget, so a look at the top of the trace
             // alone would miss it.
             testfs::writeFile(w.share / "Gadget/plugins/mine/.git/HEAD", 10);
             return std::vector<fs::path>{w.appImage("Gadget-2.0-x86_64.AppImage")};
         },
         {}},
        {"a configuration folder kept in git",
         [](TraceWorld& w) {
             // Here the repository is the parent: .git lies beside Gadget in .config, which makes
             // the settings part of what the user keeps under version control.
             testfs::makeDir(w.config / ".git");
             testfs::writeFile(w.config / "Gadget/settings.json", 10);
             return std::vector<fs::path>{w.appImage("Gadget-2.0-x86_64.AppImage")};
         },
         {}},
        {"an Icon naming a folder (a whole theme)",
         [](TraceWorld& w) {
             const fs::path app = w.appImage("Gadget-2.0-x86_64.AppImage");
             testfs::writeFile(w.share / "icons/Papirus/48x48/apps/gadget.svg", 10);
             // Icon holds the absolute path of a directory. Taken for an icon file, it would
             // remove the whole Papirus theme and not just the picture of this application.
             w.entry("gadget.desktop", app, "Icon=" + (w.share / "icons/Papirus").string() + "\n");
             return std::vector<fs::path>{app};
         },
         {".local/share/applications/gadget.desktop · Başlatıcı"}},
        {"an icon another program shows too",
         [](TraceWorld& w) {
             const fs::path app = w.appImage("Gadget-2.0-x86_64.AppImage");
             w.entry("gadget.desktop", app, "Icon=gadget\n");
             testfs::writeFile(w.share / "icons/hicolor/48x48/apps/gadget.png", 10);
             // Another name and another command, but the same Icon value: without gadget.png this
             // program would lose its picture as well, so only the entry is left as a trace.
             testfs::writeText(w.root / "usr/share/applications/gadget-viewer.desktop",
                               "[Desktop Entry]\nName=Gadget Viewer\nExec=gadget-viewer\nIcon=gadget\n");
             return std::vector<fs::path>{app};
         },
         {".local/share/applications/gadget.desktop · Başlatıcı"}},
        {"a folder the settings protect",
         [](TraceWorld& w) {
             testfs::writeFile(w.config / "Gadget/settings.json", 10);
             testfs::writeFile(w.share / "Gadget/data.db", 10);
             AppSettings settings(Defaults::standard(), w.home);
             // Saved to the settings store that the world's own variable points to, before the
             // traces are asked for. The protected folder is given with ~ for the home and drops
             // out, while the unprotected one of the same name in .local/share stays.
             settings.setProtectedPaths({"~/.config/Gadget"});
             return std::vector<fs::path>{w.appImage("Gadget-2.0-x86_64.AppImage")};
         },
         {".local/share/Gadget (ad) · Uygulama verisi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case, destroyed at the end of the pass, so that no file, variable or
        // setting of one case reaches the next.
        TraceWorld w;
        // Each application a case returns is held to the same list; the four of the shared folders
        // must all come out empty.
        for (const fs::path& app : c.build(w)) EXPECT_EQ(w.traces(app), c.traces) << app.filename();
    }
}

// The drop zone takes what the list shows: a dropped AppImage is loaded as the listed one is;
// a document, a file outside the application folders or a folder no entry starts is refused.
TEST_F(LinuxInventory, ADroppedAppImageIsLoadedAsTheListShowsIt) {
    const auto dropped = AppInventory::load(appImage);
    ASSERT_TRUE(dropped.has_value());
    // Two applications are equal when their paths are, so this line says nothing about name,
    // identifier or kind, which are checked one by one below.
    EXPECT_EQ(*dropped, AppInventory::list().front());
    EXPECT_EQ(dropped->name, "Tool");
    EXPECT_EQ(dropped->bundleID, "tool");
    EXPECT_EQ(dropped->kind, InstalledApp::Kind::userApplication);
    // The same kind of file as the accepted one, with only its folder differing: the place decides
    // here, not the extension.
    const fs::path elsewhere = testfs::writeFile(home / "İndirilenler/Other-2.0-x86_64.AppImage", 10);
    for (const fs::path& refused : {testfs::writeFile(home / "Belgeler/rapor.pdf", 10), elsewhere,
                                    testfs::makeDir(home / "Applications/Boş Klasör")})
        EXPECT_EQ(AppInventory::load(refused), std::nullopt) << refused;
}
