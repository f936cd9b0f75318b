#include "ScannerWorld.h"

#include "platform/ReferenceDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;
using testfs::allocatedFile;

namespace {

// Just under and just over the 5 000 000-byte group limit, in whole blocks.
constexpr std::uint64_t kUnder = 1220 * 4096;  // 4 997 120
constexpr std::uint64_t kOver = 1221 * 4096;   // 5 001 216

struct Leftovers : ::testing::Test {
    ScannerWorld w;
    fs::path lib = w.home / "Library";

    void SetUp() override { makeApp(w.sys("/Applications") / "Editor.app", "com.acme.editor", "Editor"); }

    // A trace folder of `bytes` allocated bytes whose whole tree was last changed `days` ago.
    fs::path trace(const std::string& rel, std::uint64_t bytes, double days) {
        const fs::path p = lib / rel;
        allocatedFile(p / "data.bin", bytes);
        testfs::setTreeAgeDays(p, days);
        return p;
    }
    fs::path traceFile(const std::string& rel, std::uint64_t bytes, double days) {
        const fs::path p = allocatedFile(lib / rel, bytes);
        testfs::setAgeDays(p, days);
        return p;
    }
    std::vector<ScanItem> scan() { return w.scanner.scanAppLeftovers().items; }
};

}  // namespace

TEST(AgeText, Table) {
    const std::pair<int, const char*> cases[] = {
        {0, "bugün kullanıldı"},          {1, "1 gün önce kullanıldı"},    {29, "29 gün önce kullanıldı"},
        {30, "1 aydır kullanılmadı"},     {364, "12 aydır kullanılmadı"},  {365, "1 yıldır kullanılmadı"},
        {730, "2 yıldır kullanılmadı"},   {-5, "bugün kullanıldı"},
    };
    for (const auto& [days, text] : cases) EXPECT_EQ(Scanner::ageText(days), text) << days;
}

TEST(BelongsToInstalled, Table) {
    const std::set<std::string> ids = {"com.acme.editor", "org.acme.tool.a"};
    const std::pair<const char*, bool> cases[] = {
        {"com.acme.editor.plugin", true},  // extends the identifier
        {"com.acme", true},                // the installed identifier extends it
        {"COM.ACME.EDITOR", true},
        {"com.acme.editor2", false},
        {"com.acme.other", false},
        {"com.acme.editor-beta", false},
        {"org.acme.tool.b", true},  // same first three labels
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(Scanner::belongsToInstalled(name, ids), expected) << name;
}

TEST(NewestChange, CapsTheWalkAndFallsBackToTheFolderDate) {
    testfs::TempDir dir;
    const fs::path folder = testfs::makeDir(dir / "f");
    for (int i = 0; i < 10; ++i) testfs::writeFile(folder / ("file" + std::to_string(i)), 1);
    testfs::setTreeAgeDays(folder, 100);
    // Make every file newer, one day apart; only the first three the walk meets may count.
    std::vector<fs::path> order;
    for (const auto& e : fs::directory_iterator(folder)) order.push_back(e.path());
    for (size_t i = 0; i < order.size(); ++i) testfs::setAgeDays(order[i], 10.0 - static_cast<double>(i));
    testfs::setAgeDays(folder, 100);
    const auto capped = Scanner::newestChange(folder, 3);
    const auto full = Scanner::newestChange(folder, 5000);
    EXPECT_LT(capped, full);
    EXPECT_GT(capped, std::chrono::system_clock::now() - std::chrono::hours(24 * 9));

    const fs::path empty = testfs::makeDir(dir / "empty");
    testfs::setAgeDays(empty, 42);
    EXPECT_EQ(Scanner::daysAgo(Scanner::newestChange(empty, 5000)), 42);
    EXPECT_EQ(Scanner::newestChange(dir / "missing", 5000), ReferenceDate::distantPast());
}

TEST_F(Leftovers, TracesOfOneRemovedAppFormOneGroupAcrossFolders) {
    trace("Caches/com.gone.tool", kOver, 150);
    traceFile("Preferences/com.gone.tool.plist", 4096, 150);
    const auto items = scan();
    ASSERT_EQ(items.size(), 1u);
    const ScanItem& item = items[0];
    EXPECT_EQ(item.title, "com.gone.tool");
    ASSERT_EQ(item.paths.size(), 2u);
    EXPECT_EQ(item.paths[0], lib / "Caches/com.gone.tool");  // the Caches pass comes first
    EXPECT_EQ(item.subtitle, "2 konum · 5 aydır kullanılmadı · Caches, Preferences");
    EXPECT_EQ(item.safety, Safety::safe);
    EXPECT_TRUE(item.selected);
    EXPECT_EQ(item.policy, DeletePolicy::trash);
    EXPECT_EQ(item.note, "Uygulama artık kurulu değil; ayarları, önbelleği ve verisi kalmış. Çöp Kutusu'na gider.");
}

TEST_F(Leftovers, TracesOfInstalledOrRunningAppsAreNeverOffered) {
    makeApp(w.sys("/Applications/Utilities") / "Photos.app", "com.example.photos", "Photos", /*binary=*/true);
    makeApp(w.home / "Applications/Nested/Deep.app", "com.deep.app", "Deep");  // one level down: found
    RunningApps::ScopedOverride running({RunningApp{"com.live.runner", "Runner"}});
    for (const char* rel : {"Caches/com.acme.editor", "Caches/COM.ACME.EDITOR.helper", "Containers/com.acme.editor.plugin",
                            "Caches/com.other.thing.Photos", "Caches/com.example.photos", "Caches/com.deep.app",
                            "Caches/com.live.runner", "Caches/com.apple.Safari", "Caches/acme.plist"})
        trace(rel, kOver, 200);
    trace("Caches/com.gone.tool", kOver, 200);  // the one trace nobody owns
    const auto items = scan();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "com.gone.tool");
}

TEST_F(Leftovers, SizeAndIdleDayLimits) {
    trace("Caches/com.small.app", kUnder, 200);
    trace("Caches/com.idle13.app", kOver, 13.5);
    trace("Caches/com.idle14.app", kOver, 14.5);
    trace("Caches/com.idle89.app", kOver, 89.5);
    trace("Caches/com.idle90.app", kOver, 90.5);
    const auto items = scan();
    EXPECT_EQ(findItem(items, "com.small.app"), nullptr);
    EXPECT_EQ(findItem(items, "com.idle13.app"), nullptr);
    for (const char* t : {"com.idle14.app", "com.idle89.app"}) {
        const ScanItem* i = findItem(items, t);
        ASSERT_NE(i, nullptr) << t;
        EXPECT_EQ(i->safety, Safety::confirm);
        EXPECT_FALSE(i->selected);
    }
    const ScanItem* old = findItem(items, "com.idle90.app");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->safety, Safety::safe);
    EXPECT_TRUE(old->selected);
}

TEST_F(Leftovers, PlainNamesInApplicationSupport) {
    makeApp(w.sys("/Applications") / "Acme Studio Pro.app", "com.acmestudio.pro", "Acme Studio Pro");
    for (const char* rel : {"Application Support/Acme Studio", "Application Support/Google",
                            "Application Support/Quick Look", "Application Support/.hidden",
                            "Application Support/Acme.Tool.Data", "Application Support/Orphan"})
        trace(rel, kOver, 400);
    const auto items = scan();
    ASSERT_EQ(items.size(), 2u);
    for (const char* t : {"Acme.Tool.Data", "Orphan"}) {
        const ScanItem* i = findItem(items, t);
        ASSERT_NE(i, nullptr) << t;
        EXPECT_EQ(i->safety, Safety::confirm);  // even after 400 days
        EXPECT_FALSE(i->selected);
        EXPECT_EQ(i->note,
                  "Bu adla kurulu bir uygulama bulunamadı — bir komut satırı aracına ait olabilir, emin değilsen dokunma");
    }
}

// No inventory, no leftover: without an application folder, or with folders that list no
// application bundle (empty, or holding only an AppImage or a plain folder), every trace would
// look like a removed application's.
TEST_F(Leftovers, NothingIsOfferedWithoutAnInventoryThatListsAnApplication) {
    trace("Caches/com.gone.tool", kOver, 400);
    trace("Application Support/Orphan", kOver, 400);
    const std::function<void()> inventories[] = {
        [&] {},
        [&] { testfs::makeDir(w.sys("/Applications")); },
        [&] { testfs::writeFile(w.home / "Applications/Tool-x86_64.AppImage", 100); },
        [&] { testfs::writeFile(w.sys("/Applications/Tools/readme.txt"), 10); },
    };
    for (size_t i = 0; i < std::size(inventories); ++i) {
        fs::remove_all(w.sys("/Applications"));
        fs::remove_all(w.home / "Applications");
        inventories[i]();
        const auto category = w.scanner.scanAppLeftovers();
        EXPECT_EQ(category.key, CategoryKey::appLeftovers);
        EXPECT_TRUE(category.items.empty()) << "inventory " << i;
    }
}

namespace {

// A Linux home with Flatpak data folders and no application bundle anywhere: the ~/Library
// inventory is absent, yet the Flatpak installations are an inventory of their own.
struct FlatpakLeftovers : ::testing::Test {
    ScannerWorld w;
    fs::path data = w.home / ".var/app";
    fs::path userApps = w.home / ".local/share/flatpak/app";
    fs::path systemApps = w.sys("/var/lib/flatpak/app");

    fs::path appData(const std::string& id, std::uint64_t bytes, double days) {
        const fs::path p = data / id;
        allocatedFile(p / "data/blob", bytes);
        testfs::setTreeAgeDays(p, days);
        return p;
    }
};

}  // namespace

TEST_F(FlatpakLeftovers, DataOfAnAppNoInstallationHoldsIsOffered) {
    testfs::makeDir(userApps / "org.example.User/current");
    testfs::makeDir(systemApps / "org.example.System/current");
    appData("org.example.Gone", kOver, 100);
    appData("org.example.User", kOver, 100);
    appData("org.example.System", kOver, 100);
    appData("org.example.Recent", kOver, 5);   // idle 5 days: too recent, like any trace
    appData("org.example.Small", kUnder, 100);
    allocatedFile(data / "org.example.File", kOver);  // not a data folder
    const auto items = w.scanner.scanAppLeftovers().items;
    ASSERT_EQ(items.size(), 1u);
    const ScanItem& item = items[0];
    EXPECT_EQ(item.title, "org.example.Gone");
    EXPECT_EQ(item.paths, std::vector<fs::path>{data / "org.example.Gone"});
    EXPECT_EQ(item.subtitle, "1 konum · 3 aydır kullanılmadı · app");
    EXPECT_EQ(item.safety, Safety::safe);
    EXPECT_TRUE(item.selected);
    EXPECT_EQ(item.policy, DeletePolicy::trash);
}

// An installation list that exists but cannot be read says nothing about what is installed:
// no data folder is offered then (a file in place of the folder fails as an unreadable one
// does, and does so for root too).
TEST_F(FlatpakLeftovers, AnUnreadableInstallationListOffersNothing) {
    appData("org.example.Gone", kOver, 100);
    testfs::writeText(systemApps, "not a folder");
    EXPECT_TRUE(w.scanner.scanAppLeftovers().items.empty());
    fs::remove(systemApps);
    EXPECT_EQ(w.scanner.scanAppLeftovers().items.size(), 1u);
}

// Every Flatpak installation is an inventory: an application installed in the one a variable
// names, or in one an installations.d file adds, keeps its data; an installation (or the list
// of them) that exists but cannot be read offers nothing. A variable pointing nowhere takes no
// default's place.
TEST_F(FlatpakLeftovers, EveryInstallationCounts) {
    testfs::ScopedEnv noUserDir("FLATPAK_USER_DIR", "");
    testfs::ScopedEnv noSystemDir("FLATPAK_SYSTEM_DIR", "");
    const fs::path elsewhere = w.dir / "elsewhere";
    struct Case {
        const char* name;
        std::function<void(FlatpakLeftovers&)> install;
        bool offered;
    };
    const Case cases[] = {
        {"installed nowhere", [](FlatpakLeftovers&) {}, true},
        {"in $FLATPAK_USER_DIR",
         [&](FlatpakLeftovers&) {
             testfs::makeDir(elsewhere / "user/app/org.example.Gone/current");
             ::setenv("FLATPAK_USER_DIR", (elsewhere / "user").c_str(), 1);
         },
         false},
        {"in $FLATPAK_SYSTEM_DIR",
         [&](FlatpakLeftovers&) {
             testfs::makeDir(elsewhere / "system/app/org.example.Gone/current");
             ::setenv("FLATPAK_SYSTEM_DIR", (elsewhere / "system").c_str(), 1);
         },
         false},
        {"in an installation an installations.d file adds",
         [](FlatpakLeftovers& f) {
             testfs::writeText(f.w.sys("/etc/flatpak/installations.d/extra.conf"),
                               "[Installation \"extra\"]\nDisplayName=Extra\nPath=/mnt/sd/flatpak\n");
             testfs::makeDir(f.w.sys("/mnt/sd/flatpak/app/org.example.Gone/current"));
         },
         false},
        {"$FLATPAK_USER_DIR naming no folder, the default still read",
         [&](FlatpakLeftovers& f) {
             ::setenv("FLATPAK_USER_DIR", (elsewhere / "missing").c_str(), 1);
             testfs::makeDir(f.userApps / "org.example.Gone/current");
         },
         false},
        {"an installation $FLATPAK_USER_DIR names cannot be read",
         [&](FlatpakLeftovers&) {
             testfs::writeText(elsewhere / "user/app", "not a folder");
             ::setenv("FLATPAK_USER_DIR", (elsewhere / "user").c_str(), 1);
         },
         false},
        {"an installations.d file cannot be read",
         [](FlatpakLeftovers& f) { testfs::makeDir(f.w.sys("/etc/flatpak/installations.d/extra.conf")); }, false},
        {"the installation an installations.d file adds cannot be read",
         [](FlatpakLeftovers& f) {
             testfs::writeText(f.w.sys("/etc/flatpak/installations.d/extra.conf"),
                               "[Installation \"extra\"]\nPath=/mnt/sd/flatpak\n");
             testfs::writeText(f.w.sys("/mnt/sd/flatpak/app"), "not a folder");
         },
         false},
    };
    appData("org.example.Gone", kOver, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unsetenv("FLATPAK_USER_DIR");
        ::unsetenv("FLATPAK_SYSTEM_DIR");
        for (const fs::path& p : {elsewhere, w.sys("/etc"), w.sys("/mnt"), userApps}) fs::remove_all(p);
        c.install(*this);
        EXPECT_EQ(w.scanner.scanAppLeftovers().items.size(), c.offered ? 1u : 0u);
    }
}

// The explanation sends the user only where the leftovers were looked for: ~/.var/app on a
// Linux home, ~/Library where a Mac's inventory and ~/Library were read.
TEST_F(Leftovers, TheExplanationNamesThePlacesThisHomeWasReadIn) {
    const std::string linuxText = "Kaldırdığın Flatpak uygulamalarının ~/.var/app içinde bıraktığı veri, önbellek ve "
                              "ayarlar. Kurulu ya da çalışan hiçbir uygulamanınkine dokunulmaz.";
    EXPECT_EQ(w.scanner.scanAppLeftovers().explanation, linuxText) << "no ~/Library";
    testfs::makeDir(lib);
    EXPECT_EQ(w.scanner.scanAppLeftovers().explanation,
              "Sildiğin uygulamaların ~/Library'de bıraktığı veri, önbellek, ayar ve kaydedilmiş durum dosyaları. "
              "Kurulu ya da çalışan hiçbir uygulamanınkine dokunulmaz.");
    fs::remove_all(w.sys("/Applications"));
    EXPECT_EQ(w.scanner.scanAppLeftovers().explanation, linuxText) << "~/Library, but no inventory to read it with";
}
