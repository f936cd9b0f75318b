/*
 * Builds small project trees under a temporary home and checks which dependency and build folders
 * the scan offers, under what title, note and preselection. Each test lays out its files through
 * the fixture, ages the source file, and passes the project folders straight to the scanner. An
 * offer has to pass several conditions at once: a marker file, search depth, idle time, total size
 * and git state. Each test therefore keeps the conditions it is not about well satisfied, so that
 * a missing item points to one cause.
 */
#include "ScannerWorld.h"
#include "TestGit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using testfs::allocatedFile;

namespace {

// Decimal megabyte, so the 30 MB limit probed below is 30,000,000 bytes and not 30 MiB.
constexpr std::uint64_t MB = 1'000'000;

struct Deps : ::testing::Test {
    ScannerWorld w;
    // Declared after w because members are initialised in declaration order and this path needs
    // w.home.
    fs::path projects = testfs::makeDir(w.home / "Projects");

    // A project whose only source file changed `ageDays` ago (and a bit, so the day count is
    // the whole number asked for).
    fs::path project(const std::string& name, double ageDays) {
        const fs::path p = projects / name;
        testfs::writeText(p / "index.js", "x");
        // Aging comes after the write, since writing the file again would give it a fresh
        // modification time.
        testfs::setAgeDays(p / "index.js", ageDays + 0.1);
        return p;
    }
    std::vector<ScanItem> scan(const std::vector<fs::path>& ps, int activeDays = 30) {
        return w.scanner.scanProjectDeps(ps, activeDays).items;
    }
};

}  // namespace

TEST_F(Deps, NodeModulesBesidePackageJson) {
    // package.json is written now, yet the project still counts as 120 days idle: the age comes
    // from index.js.
    const fs::path shop = project("shop", 120);
    testfs::writeText(shop / "package.json", "{}");
    allocatedFile(shop / "node_modules/lib/a.js", 40 * MB);
    allocatedFile(shop / ".next/cache", 5 * MB);
    const auto items = scan({shop});
    ASSERT_EQ(items.size(), 1u);
    const ScanItem& i = items[0];
    EXPECT_EQ(i.title, "shop");
    EXPECT_EQ(i.note, "Kaynak koda dokunulmaz. Projeye dönersen next build / npm install ile geri gelir.");
    EXPECT_TRUE(i.subtitle.rfind("~/Projects/shop · 120 gündür kod değişmedi · ", 0) == 0) << i.subtitle;
    EXPECT_EQ(i.safety, Safety::safe);
    EXPECT_TRUE(i.selected);
    EXPECT_EQ(i.policy, DeletePolicy::permanent);

    // Without its marker file the 40 MB node_modules is no longer taken, although nothing else
    // about the project changed.
    fs::remove(shop / "package.json");
    EXPECT_TRUE(scan({shop}).empty());
}

TEST_F(Deps, RuleTable) {
    const fs::path p = project("multi", 100);
    allocatedFile(p / "venv/lib/x", 10 * MB);                     // no pyvenv.cfg: ignored
    allocatedFile(p / "tools/.venv/lib/x", 20 * MB);              // depth 1 folder, dot rule, with pyvenv.cfg
    testfs::writeText(p / "tools/.venv/pyvenv.cfg", "home=/usr");
    allocatedFile(p / "android-app/.gradle/caches/x", 20 * MB);   // beside settings.gradle.kts only
    testfs::writeText(p / "android-app/settings.gradle.kts", "");
    allocatedFile(p / "rust/target/debug/x", 10 * MB);            // no Cargo.toml: neither taken nor entered
    testfs::writeText(p / "rust/target/package.json", "{}");
    // Would qualify through the package.json next to it if the search went into target, so its
    // absence from the paths proves the folder is skipped whole.
    allocatedFile(p / "rust/target/node_modules/x", 10 * MB);
    const auto items = scan({p});
    ASSERT_EQ(items.size(), 1u);
    std::vector<fs::path> got = items[0].paths;
    // Sorted so that the test does not depend on the order in which the search meets the folders.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<fs::path>{p / "android-app/.gradle", p / "tools/.venv"}));
    EXPECT_EQ(items[0].note, "Kaynak koda dokunulmaz. Projeye dönersen gradle / venv'i yeniden kur ile geri gelir.");
}

TEST_F(Deps, SearchDepth) {
    const fs::path p = project("mono", 100);
    const auto nm = [&](const std::string& rel) {
        testfs::writeText(p / rel / "package.json", "{}");
        allocatedFile(p / rel / "node_modules/x", 20 * MB);
        return p / rel / "node_modules";
    };
    // The one folder that counts. The next four hold 20 MB each and are left out: a/b/c lies one
    // level too deep, while ios, .hidden and build are passed over at a depth that is fine for
    // packages/web.
    const fs::path found = nm("packages/web");
    nm("a/b/c");
    nm("ios/app");
    nm(".hidden/app");
    nm("build/app");
    allocatedFile(found / "inner/node_modules/x", 5 * MB);  // inside another node_modules: not separate
    const auto items = scan({p});
    // Also guards the skipped folders: one of them counted by mistake would give 25 + 20 = 45 MB
    // and produce an item.
    ASSERT_EQ(items.size(), 0u);  // 25 MB: under the limit
    // Lifts the same folder to 35 MB, which shows that size alone held it back.
    allocatedFile(found / "more", 10 * MB);
    const auto again = scan({p});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].paths, std::vector<fs::path>{found});
}

TEST_F(Deps, AgeAndSizeLimits) {
    const auto withDeps = [&](const std::string& name, double age, std::uint64_t bytes) {
        const fs::path p = project(name, age);
        testfs::writeText(p / "package.json", "{}");
        allocatedFile(p / "node_modules/x", bytes);
        return p;
    };
    // With activeDays at 30, a project idle for exactly 30 days is offered and one idle for 29 is
    // not.
    const fs::path exact = withDeps("exact", 30, 40 * MB);
    const fs::path younger = withDeps("younger", 29, 40 * MB);
    const fs::path d89 = withDeps("d89", 89, 40 * MB);
    const fs::path d90 = withDeps("d90", 90, 50 * MB);
    // This pair lies one 4096-byte step apart, on either side of 30,000,000 bytes.
    const fs::path under = withDeps("under", 100, 7324 * 4096);  // 29 999 104
    const fs::path over = withDeps("over", 100, 7325 * 4096);    // 30 003 200
    // Has no source file to take an age from, and is not offered despite its 40 MB.
    const fs::path noSources = projects / "nosrc";
    testfs::writeText(noSources / "package.json", "{}");
    allocatedFile(noSources / "node_modules/x", 40 * MB);

    const auto items = scan({exact, younger, d89, d90, under, over, noSources}, 30);
    std::vector<std::string> titles;
    for (const auto& i : items) titles.push_back(i.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"d90", "exact", "d89", "over"}));  // by size, ties keep order
    // Preselection starts at 90 idle days: d89 is offered but left unticked, d90 is ticked.
    for (const auto& i : items) EXPECT_EQ(i.selected, i.title == "d90" || i.title == "over") << i.title;
}

TEST_F(Deps, InsideGitOnlyIgnoredFoldersAreOffered) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    struct Row {
        const char* name;
        const char* gitignore;
        bool commitDeps;  // node_modules exists before the commit (tracked unless ignored)
        bool offered;
    };
    // Age (120 days) and size (31 MB) pass in every row, so git state alone decides.
    const std::vector<Row> rows = {
        {"ignored", "node_modules/\n", true, true},
        {"committed", "", true, false},
        {"untracked", "", false, false},
        {"committed-then-ignored", "", true, false},
    };
    std::vector<fs::path> all;
    for (const auto& r : rows) {
        const fs::path p = project(r.name, 120);
        testfs::writeText(p / "package.json", "{}");
        if (r.commitDeps) allocatedFile(p / "node_modules/lib/a.js", 31 * MB);
        testgit::initAndCommit(p, r.gitignore);
        if (!r.commitDeps) allocatedFile(p / "node_modules/lib/a.js", 31 * MB);
        // Written after the commit: git keeps tracking files already in its index, so the new
        // ignore rule does not make them disposable.
        if (std::string(r.name) == "committed-then-ignored") testfs::writeText(p / ".gitignore", "node_modules/\n");
        all.push_back(p);
    }
    std::vector<std::string> titles;
    std::vector<std::string> expected;
    for (const auto& i : scan(all)) titles.push_back(i.title);
    for (const auto& r : rows)
        if (r.offered) expected.push_back(r.name);
    // Only the titles are sorted; expected keeps row order, so offered rows added to the table
    // must stand in alphabetical order.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, expected);
}
