#include "uninstaller/AppInventory.h"

#include "engine/RunningApps.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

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
    testfs::TempDir dir{"inv"};
    fs::path home = testfs::makeDir(dir / "home");
    fs::path root = testfs::makeDir(dir / "root");
    fs::path apps = testfs::makeDir(root / "Applications");
    fs::path library = home / "Library";
    SystemPaths::ScopedOverride roots{root, std::nullopt};
    RunningApps::ScopedOverride running{{}};
    std::string savedHome = std::getenv("HOME");
    Scanner scanner{home};

    void SetUp() override { ::setenv("HOME", home.c_str(), 1); }
    void TearDown() override { ::setenv("HOME", savedHome.c_str(), 1); }

    fs::path app(const fs::path& bundle, const std::string& id, const std::string& name = "") {
        std::vector<std::pair<std::string, std::string>> keys = {{"CFBundleIdentifier", id}};
        if (!name.empty()) keys.emplace_back("CFBundleName", name);
        writeInfo(bundle, keys);
        return bundle;
    }
    std::vector<std::string> listedPaths() {
        std::vector<std::string> out;
        for (const auto& a : AppInventory::list()) out.push_back(Paths::relativeToHome(a.url, dir.path()));
        return out;
    }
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
    EXPECT_EQ(AppInventory::load(apps / "Shown.app")->name, "Shown Name");
    EXPECT_EQ(AppInventory::load(apps / "Named.app")->name, "Named Bundle");
    EXPECT_EQ(AppInventory::load(apps / "Foo.app")->name, "Foo");
    EXPECT_EQ(AppInventory::load(apps / "NoId.app"), std::nullopt);
    EXPECT_EQ(AppInventory::load(apps / "Foo.APP"), std::nullopt);
    const auto foo = AppInventory::load(apps / "Foo.app");
    EXPECT_EQ(foo->appBytes, 0);
    EXPECT_FALSE(foo->lastUsed);
}

TEST_F(Inventory, ListSearchesTwoRootsOneLevelDeepAndSkipsProtectedApps) {
    app(apps / "A.app", "com.x.a");
    app(apps / ".Hidden.app", "com.x.hidden");
    app(apps / "Utilities/.Inner.app", "com.x.inner");  // a leading dot inside a subfolder still counts
    app(apps / "Deep/Sub/Too.app", "com.x.too");        // two levels down: not listed
    app(apps / "Safari.app", "com.apple.Safari");
    app(apps / "Self.app", "COM.VENHOLLIS.ORBELLE");
    app(root / "System/Applications/Sys.app", "com.x.sys");
    app(home / "Applications/A.app", "com.x.a");  // the same app in both roots: listed twice
    auto listed = listedPaths();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"home/Applications/A.app", "root/Applications/A.app",
                                                "root/Applications/Utilities/.Inner.app"}));
    EXPECT_TRUE(AppInventory::isProtected(root / "System/Applications/Sys.app", "com.x.sys"));
    EXPECT_TRUE(AppInventory::isProtected("/System/Applications/Any.app", "com.x.any"));
}

TEST_F(Inventory, BundleIdentifierTraces) {
    for (const char* rel : {"Application Support/com.example.app", "Preferences/com.example.app.plist",
                            "Application Support/com.example.app.agent", "Saved Application State/Com.Example.App.savedState",
                            "Cookies/com.example.app.binarycookies", "Preferences/com.example.app.agent.plist",
                            "Caches/com.example.app.a.b", "Caches/com.example.application",
                            "Group Containers/ABCDE12345.com.example.app", "Group Containers/group.com.example.app",
                            "Group Containers/com.example.app"})
        testfs::writeFile(library / rel / "x", 10);
    InstalledApp a{.url = apps / "Example.app", .name = "Something", .bundleID = "COM.example.APP"};
    const auto traces = AppInventory::leftovers(a, scanner);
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
    testfs::writeFile(library / "Caches/com.example.app/x", 10);
    InstalledApp a{.url = apps / "Example.app", .name = "Example", .bundleID = "com.example.app"};
    EXPECT_EQ(traceNames(AppInventory::leftovers(a, scanner)), std::vector<std::string>{"Caches/com.example.app"});
}

TEST_F(Inventory, LastUseGuessesAndIdleOrdering) {
    testfs::writeFile(library / "Caches/com.example.app/x", 10);
    InstalledApp a{.url = apps / "Example.app", .name = "Example", .bundleID = "com.example.app"};
    EXPECT_FALSE(AppInventory::guessLastUsed(a));
    a.leftovers = AppInventory::leftovers(a, scanner);
    testfs::setAgeDays(library / "Caches/com.example.app", 12);
    const auto guessed = AppInventory::guessLastUsed(a);
    ASSERT_TRUE(guessed);
    a.lastUsed = guessed;
    EXPECT_EQ(a.daysUnused(), 12);
    {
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
    EXPECT_EQ(list[0].daysUnused(), 0);
    EXPECT_EQ(list[1].daysUnused(), 1);
    EXPECT_FALSE(list[2].daysUnused());
    AppInventory::sortByIdle(list);
    EXPECT_EQ(list[0].url, "/d");
    EXPECT_EQ(list[1].url, "/c");
    EXPECT_EQ(list[2].url, "/b");

    std::vector<InstalledApp> sized = {InstalledApp{.url = "/s", .appBytes = 5},
                                       InstalledApp{.url = "/t", .appBytes = 1, .leftovers = {Leftover{.bytes = 10}}}};
    AppInventory::sortBySize(sized);
    EXPECT_EQ(sized[0].url, "/t");
    EXPECT_EQ(sized[0], (InstalledApp{.url = "/t"}));  // identity is the path alone
}

namespace {

// The same machine seen as a Linux home: the user's folders are the home's own, as the
// desktop's variables name them.
struct LinuxInventory : Inventory {
    testfs::ScopedEnv config{"XDG_CONFIG_HOME", (home / ".config").string()};
    testfs::ScopedEnv data{"XDG_DATA_HOME", (home / ".local/share").string()};
    testfs::ScopedEnv cache{"XDG_CACHE_HOME", (home / ".cache").string()};
    testfs::ScopedEnv state{"XDG_STATE_HOME", (home / ".local/state").string()};
    fs::path share = home / ".local/share";
    fs::path appImage = home / "Applications/Tool-1.2-x86_64.AppImage";

    void SetUp() override {
        Inventory::SetUp();
        testfs::writeFile(appImage, 5000);
        testfs::writeText(share / "applications/tool.desktop",
                          "[Desktop Entry]\nName=Tool\nExec=\"" + appImage.string() + "\" %U\nIcon=tool\n");
    }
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
    EXPECT_EQ(bare[1].bundleID, "Tool");
    const auto traces = AppInventory::leftovers(bare[1], scanner);
    EXPECT_EQ(traces.size(), 3u);
}

// The program itself is never offered, also when it runs as an AppImage.
TEST_F(LinuxInventory, OurOwnAppImageIsProtected) {
    EXPECT_EQ(AppInventory::list().size(), 1u);
    testfs::ScopedEnv self("APPIMAGE", appImage.string());
    EXPECT_TRUE(AppInventory::list().empty());
}
