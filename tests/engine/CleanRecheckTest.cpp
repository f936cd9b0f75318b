// The second look before removal asks each category's question again. Every case is a change
// that happens while a scan result waits on screen: a build folder that becomes tracked source,
// a temporary folder that a process starts using (directly or through another view of it), or
// that changes again.
#include "engine/Cleaner.h"
#include "engine/SafetyGuard.h"
#include "engine/ScanStamps.h"

#include "platform/SystemPaths.h"

#include "ChildProcess.h"
#include "CurrentUserHome.h"
#include "TestFs.h"
#include "TestGit.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using FakeHome = testfs::CurrentUserHome;

// The items as a scan hands them over: each path stamped as it is now.
CleanResult cleanStamped(std::vector<ScanCategory> categories, bool personalPermanent, bool emptyTrashAfter,
                         const SafetyGuard* guardian = nullptr) {
    ScanStamps::attach(categories, nullptr);
    return Cleaner::clean(categories, personalPermanent, emptyTrashAfter, guardian);
}

CleanResult cleanOne(CategoryKey key, std::vector<fs::path> paths) {
    ScanItem item{.title = "öğe", .paths = std::move(paths), .bytes = 100, .selected = true};
    return cleanStamped({ScanCategory{.key = key, .items = {item}}}, false, false);
}

}  // namespace

// A build output or dependency folder that git ignored at scan time and that became tracked
// before the clean (the ignore rule dropped and the folder committed, then edited) is source
// code now: refused, the edit kept. One that is still ignored goes. Both in a plain repository
// and in a linked work tree, whose ".git" is a file.
TEST(CleanRecheck, AFolderThatBecameTrackedSourceIsRefused) {
    if (!testgit::available()) GTEST_SKIP() << "no git";
    struct Case {
        CategoryKey category;
        const char* folder;
        bool worktree;
    };
    const Case cases[] = {{CategoryKey::projectBuilds, "build", false},
                          {CategoryKey::projectDeps, "node_modules", false},
                          {CategoryKey::projectBuilds, "build", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.worktree ? " in a linked work tree" : ""));
        FakeHome home;
        fs::path repo = home / "Projects/app";
        testfs::writeText(repo / "main.c", "int main(void) { return 0; }\n");
        testfs::writeText(repo / c.folder / "out.txt", "derlendi\n");
        testfs::writeText(repo / "kept/out.txt", "derlendi\n");
        testgit::initAndCommit(repo, std::string("/") + c.folder + "/\n/kept/\n");
        if (c.worktree) {
            testgit::git(repo, {"worktree", "add", "-q", (home / "Projects/app-wt").string()});
            repo = home / "Projects/app-wt";
            testfs::writeText(repo / c.folder / "out.txt", "derlendi\n");
            testfs::writeText(repo / "kept/out.txt", "derlendi\n");
        }
        // After the scan: the folder becomes a tracked package, then is edited.
        testfs::writeText(repo / ".gitignore", "/kept/\n");
        testgit::git(repo, {"add", "-A"});
        testgit::git(repo, {"commit", "-q", "-m", "the folder is source now"});
        testfs::writeText(repo / c.folder / "out.txt", "elle düzeltildi\n");

        const auto result = cleanOne(c.category, {repo / c.folder, repo / "kept"});
        EXPECT_EQ(result.errors,
                  std::vector<std::string>{std::string("Korundu: ") + c.folder + " — git deposu (kaynak kod)"});
        EXPECT_EQ(testfs::readText(repo / c.folder / "out.txt"), "elle düzeltildi\n");
        EXPECT_EQ(result.deletedCount, 1);
        EXPECT_FALSE(fs::exists(repo / "kept"));
    }
}

namespace {

// The temporary folder lies apart from the home and is called "tmp"; its render folders were
// offered as old and unused.
struct TempRecheck : ::testing::Test {
    FakeHome home;
    testfs::TempDir system{"sys"};
    fs::path temp = testfs::makeDir(system / "tmp");
    testfs::ScopedEnv tmpdir{"TMPDIR", temp.string()};

    fs::path stale(const std::string& name) {
        const fs::path p = testfs::writeFile(temp / name / "render.bin", 10).parent_path();
        testfs::setTreeAgeDays(p, 1);
        return p;
    }
};

}  // namespace

TEST_F(TempRecheck, AFolderInUseOrChangedSinceTheScanIsRefused) {
    const fs::path idle = stale("render-idle");
    const fs::path opened = stale("render-opened");
    const fs::path worked = stale("render-cwd");
    const fs::path viewed = stale("render-viewed");
    const fs::path changed = stale("render-changed");
    const fs::path deepChange = stale("render-deep");

    // Between the scan and the clean: a job opens a file, another works in a folder, one
    // writes through a bind mount (a container's view), one writes a new frame, one changes a
    // file deep below.
    const ChildProcess reading("/bin/sleep", {.holdOpen = opened / "render.bin"});
    const ChildProcess working("/bin/sleep", {.workIn = worked});
    const testfs::ScopedBindMount view(viewed, system / "view");
    std::optional<ChildProcess> throughView;
    if (view.mounted()) throughView.emplace("/bin/sleep", ChildProcess::Options{.holdOpen = system / "view" / "render.bin", .writing = true});
    testfs::writeText(changed / "frame-0001.exr", "x");
    testfs::writeText(deepChange / "a/b/c.tmp", "x");
    testfs::setAgeDays(deepChange / "a/b", 1);
    testfs::setAgeDays(deepChange / "a", 1);
    testfs::setAgeDays(deepChange, 1);

    const auto result = cleanOne(CategoryKey::videoProduction, {idle, opened, worked, viewed, changed, deepChange});
    std::vector<std::string> expected = {"Korundu: render-opened — bir işlem kullanıyor",
                                         "Korundu: render-cwd — bir işlem kullanıyor",
                                         "Korundu: render-changed — üzerinde çalışılıyor (son 2 saatte değişti)",
                                         "Korundu: render-deep — üzerinde çalışılıyor (son 2 saatte değişti)"};
    if (view.mounted()) expected.insert(expected.begin() + 2, "Korundu: render-viewed — bir işlem kullanıyor");
    EXPECT_EQ(result.errors, expected);
    EXPECT_FALSE(fs::exists(idle));
    for (const auto& kept : {opened, worked, changed, deepChange}) EXPECT_TRUE(fs::exists(kept / "render.bin")) << kept;
    if (view.mounted()) {
        EXPECT_TRUE(fs::exists(viewed / "render.bin"));
    }
}

// When the process table cannot be read, no temporary folder can be shown unused: none goes.
TEST_F(TempRecheck, WithoutAProcessTableNothingIsRemoved) {
    const fs::path idle = stale("render-idle");
    testfs::TempDir fakeRoot{"root"};
    const SystemPaths::ScopedOverride noProc(fakeRoot.path(), std::nullopt);
    const auto result = cleanOne(CategoryKey::videoProduction, {idle});
    EXPECT_EQ(result.errors, std::vector<std::string>{"Korundu: render-idle — kullanımda olup olmadığı okunamadı"});
    EXPECT_TRUE(fs::exists(idle / "render.bin"));
}

namespace {

// The cache folder of the user's home, with application caches the scan offered as idle.
struct CacheRecheck : ::testing::Test {
    FakeHome home;
    testfs::ScopedEnv cacheVar{"XDG_CACHE_HOME", (home / ".cache").string()};
    std::vector<ChildProcess> running;

    fs::path cache(const std::string& name) { return testfs::writeFile(home / ".cache" / name / "data", 10).parent_path(); }
};

}  // namespace

// Between the scan and the clean, a cache becomes a checkout (a repository deep inside) or its
// application starts (seen by the executable's path): both stay, the idle one goes. Without a
// process table no cache can be shown idle.
TEST_F(CacheRecheck, ACacheThatBecameACheckoutOrIsInUseStays) {
    const fs::path idle = cache("idle");
    const fs::path checkout = cache("paru");
    const fs::path started = cache("orbelle-recheck-app");
    testfs::writeText(checkout / "clone/yay/.git/HEAD", "ref: refs/heads/master\n");
    const fs::path exe = home / "opt/orbelle-recheck-app/bin/run";
    fs::create_directories(exe.parent_path());
    fs::copy_file("/bin/sleep", exe);
    running.emplace_back(exe);
    ASSERT_GT(running.back().pid(), 0);

    const auto result = cleanOne(CategoryKey::systemJunk, {idle, checkout, started});
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Korundu: paru — içinde git deposu var (paru/clone/yay)",
                                                       "Korundu: orbelle-recheck-app — bir işlem kullanıyor"}));
    EXPECT_FALSE(fs::exists(idle));
    EXPECT_TRUE(fs::exists(checkout / "data"));
    EXPECT_TRUE(fs::exists(started / "data"));

    const fs::path another = cache("another");
    testfs::TempDir fakeRoot{"root"};
    const SystemPaths::ScopedOverride noProc(fakeRoot.path(), std::nullopt);
    EXPECT_EQ(cleanOne(CategoryKey::systemJunk, {another}).errors,
              std::vector<std::string>{"Korundu: another — kullanımda olup olmadığı okunamadı"});
    EXPECT_TRUE(fs::exists(another / "data"));
}

// A Flatpak application's data offered as a leftover stays when the application is installed
// before the clean, in any installation, or when an installation cannot be read then.
TEST(FlatpakRecheck, DataOfAnApplicationInstalledSinceTheScanStays) {
    FakeHome home;
    testfs::TempDir fakeRoot{"root"};
    const SystemPaths::ScopedOverride roots(fakeRoot.path(), std::nullopt);
    testfs::ScopedEnv userDir("FLATPAK_USER_DIR", (home / "flatpak-user").string());
    testfs::ScopedEnv systemDir("FLATPAK_SYSTEM_DIR", "");
    const auto data = [&](const std::string& id) { return testfs::writeFile(home / ".var/app" / id / "data", 10).parent_path(); };
    const fs::path gone = data("org.example.Gone");
    const fs::path back = data("org.example.Back");
    testfs::makeDir(home / "flatpak-user/app/org.example.Back/current");
    const auto result = cleanOne(CategoryKey::appLeftovers, {gone, back});
    EXPECT_EQ(result.errors, std::vector<std::string>{"Korundu: org.example.Back — bu Flatpak uygulaması kurulu"});
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(back / "data"));

    const fs::path other = data("org.example.Other");
    testfs::makeDir(fakeRoot / "etc/flatpak/installations.d/broken.conf");
    EXPECT_EQ(cleanOne(CategoryKey::appLeftovers, {other}).errors,
              std::vector<std::string>{"Korundu: org.example.Other — Flatpak kurulumları okunamadı"});
    EXPECT_TRUE(fs::exists(other / "data"));
}
