// Build outputs of projects on a fake home: which folders count as output (and which source
// folders named like one never do, with and without git), the size threshold, the texts,
// safety and selection of the items.
//
// Sizes are allocated sizes: ext4 and its kind allocate whole 4096-byte blocks, so the
// threshold is shown with the nearest allocations on either side of it.
#include "engine/Scanner.h"

#include "platform/Process.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"
#include "TestGit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

// These names go to findBuildOutputs directly. scanProjectBuilds takes no such list, so tests that
// go through it depend on the scanner's own names instead.
const std::set<std::string> kNames = {"build", "build-release", "DebugSim", ".cxx", ".dart_tool"};
// Sizes written as multiples of this block are allocated exactly, which lets the tests compare
// byte counts for equality.
constexpr std::uint64_t kBlock = 4096;
// The smallest allocation at or above 50 000 000 bytes, and the largest below it.
constexpr std::uint64_t kJustEnough = 12208 * kBlock;  // 50 003 968
// One block less than kJustEnough, so the pair differs by the smallest step such a file system can
// make.
constexpr std::uint64_t kJustShort = 12207 * kBlock;   // 49 999 872

// Every test gets its own fixture object and with it a new temporary folder. Projects are placed
// below a home folder inside it, and the scanner is built for that home, so subtitles can be
// checked as paths relative to it.
class ProjectBuilds : public ::testing::Test {
protected:
    void SetUp() override { testfs::makeDir(home()); }

    fs::path home() const { return dir_ / "home"; }
    Scanner scanner() const { return Scanner{home()}; }

    // A project folder with a marker and a source file changed `sourceAgeDays` ago (none when
    // negative).
    fs::path project(const std::string& rel, double sourceAgeDays = 3) const {
        // The marker alone makes the folder a project but gives it no age, because package.json is
        // not a source file. The age comes from index.ts, so a negative sourceAgeDays leaves a
        // project whose age is unknown.
        const fs::path p = home() / rel;
        testfs::writeText(p / "package.json", "{}");
        if (sourceAgeDays >= 0) touchSource(p, sourceAgeDays);
        return p;
    }
    static void touchSource(const fs::path& project, double days) {
        // Writing the file again sets its modification time to now, so the age has to be set after
        // the write. That also lets a test call this repeatedly on one project to move its age.
        const auto f = testfs::writeText(project / "index.ts", "export {}");
        // Half a day past the whole day, so the day count cannot flip while the test runs.
        testfs::setAgeDays(f, days + 0.5);
    }
    // The check reads back what the file system really allocated, since a different block size
    // would make the threshold tests fail for a misleading reason. A failed ASSERT leaves just
    // this helper, not the test that called it, and it is the reason the helper returns void.
    static void allocate(const fs::path& file, std::uint64_t bytes) {
        testfs::allocatedFile(file, bytes);
        ASSERT_EQ(testfs::allocated(file), static_cast<std::int64_t>(bytes)) << "file system allocates differently";
    }

private:
    testfs::TempDir dir_;
};

// The paths below `base`, sorted: the search goes in the order the file system lists entries.
std::vector<std::string> relative(const std::vector<fs::path>& paths, const fs::path& base) {
    // lexically_relative works on the text of the paths and resolves no links, so a result reached
    // through a link would show up under the link's own name.
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.lexically_relative(base).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(ProjectBuilds, WhichFoldersAreOutputs) {
    const fs::path p = project("app");
    // This is the target of the two links below. If the search followed "linked", it would report
    // "linked/build"; the file is checked again at the end to show that the search left it in
    // place.
    testfs::writeText(home() / "elsewhere/build/keep", "x");
    enum Kind { dir, file, link };
    struct Row {
        const char* rel;
        Kind kind;
        bool taken;
    };
    // "ios/build-debug" is taken although kNames does not hold it: directly below a folder named
    // "ios" the prefix "build-" is enough. "android/buildTools" shows that a name merely starting
    // with "build" does not count elsewhere, and "Build" that letter case matters.
    const std::vector<Row> rows = {
        {"build", dir, true},
        {"build/build", dir, false},  // inside an output: the outer one is taken whole
        {"build-release", dir, true},
        {"DebugSim", dir, true},
        {".cxx", dir, true},
        {".dart_tool", dir, true},
        {"ios/build-debug", dir, true},
        {"ios/Build", dir, false},
        {"android/buildTools", dir, false},
        {"android/app/build", dir, true},
        {"Build", dir, false},
        {"notes/build", file, false},
        {"node_modules/pkg/build", dir, false},
        {"Pods/Lib/build", dir, false},
        {".venv/lib/python3.11/site-packages/pip/_internal/operations/build", dir, false},
        {"venv/build", dir, false},
        {"lib/site-packages/build", dir, false},
        {"src/main/java/com/x/build", dir, false},
        {"Sources/App/build", dir, false},
        {"tools/build", link, false},   // a link to a folder is never taken or followed
        {"linked", link, false},        // ... and never entered
    };
    for (const auto& r : rows) {
        const fs::path path = p / r.rel;
        if (r.kind == dir) testfs::writeText(path / "f", "x");
        if (r.kind == file) testfs::writeText(path, "x");
        if (r.kind == link) {
            fs::create_directories(path.parent_path());
            fs::create_directory_symlink(home() / "elsewhere", path);
        }
    }
    // The expected list is derived from the rows, so a new row needs no second entry. It is sorted
    // the same way as the result of relative(), otherwise the comparison would depend on listing
    // order.
    std::vector<std::string> expected;
    for (const auto& r : rows)
        if (r.taken) expected.push_back(r.rel);
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(relative(Scanner::findBuildOutputs(p, kNames), p), expected);
    EXPECT_TRUE(fs::exists(home() / "elsewhere/build/keep"));
}

TEST_F(ProjectBuilds, OtherFileSystemsAreNeitherTakenNorEntered) {
    const fs::path p = project("app");
    testfs::writeText(p / "build/out", "x");
    // The mount points must exist before the mounts. One is itself named like an output, the other
    // is an ordinary folder that would hold an output, which covers both "not taken" and "not
    // entered".
    const fs::path mountedBuild = testfs::makeDir(p / "android/build");
    const fs::path mountedLib = testfs::makeDir(p / "lib");
    testfs::ScopedTmpfs a(mountedBuild, 1 << 20);
    testfs::ScopedTmpfs b(mountedLib, 1 << 20);
    if (!a.mounted() || !b.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Created after mounting, because a mount hides whatever its folder held before. The scoped
    // mounts are locals and so end before the fixture's temporary folder does.
    testfs::makeDir(mountedLib / "build");
    EXPECT_EQ(relative(Scanner::findBuildOutputs(p, kNames), p), std::vector<std::string>{"build"});
}

TEST_F(ProjectBuilds, ProjectNamedIosTakesItsBuildPrefixedFolders) {
    // Here the project folder itself is the "ios" parent, so the prefix rule has to look at the
    // name of the search's starting folder too. "buildx" is taken by its prefix, and the "build"
    // nested in it is therefore not listed separately. Both folders are without files, so an
    // output needs no content to be found.
    const fs::path p = project("ios");
    testfs::makeDir(p / "build-sim");
    testfs::makeDir(p / "buildx/nested/build");
    EXPECT_EQ(relative(Scanner::findBuildOutputs(p, kNames), p), (std::vector<std::string>{"build-sim", "buildx"}));
}

TEST_F(ProjectBuilds, MissingProjectHasNoOutputs) {
    // A folder that no longer exists gives an empty list rather than an exception, and an empty
    // project list gives a category without items.
    EXPECT_TRUE(Scanner::findBuildOutputs(home() / "gone", kNames).empty());
    EXPECT_TRUE(scanner().scanProjectBuilds({}, false).items.empty());
}

TEST_F(ProjectBuilds, JavaPackageNamedBuildIsSourceWithoutGit) {
    const fs::path p = project("java");
    testfs::writeText(p / "build.gradle", "");
    testfs::writeText(p / "src/main/java/com/x/build/Foo.java", "class Foo {}");
    // The real output reaches the threshold by itself, so an item appears, and its path list shows
    // that the package folder was not added to it.
    allocate(p / "build/classes/Foo.class", kJustEnough);

    EXPECT_EQ(relative(Scanner::findBuildOutputs(p, kNames), p), std::vector<std::string>{"build"});
    const auto items = scanner().scanProjectBuilds({p}, false).items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{p / "build"});
}

TEST_F(ProjectBuilds, InsideGitOnlyIgnoredFoldersAreOutputs) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    const fs::path p = project("java");
    testfs::writeText(p / "build.gradle", "");
    testfs::writeText(p / "src/main/java/com/x/build/Foo.java", "class Foo {}");  // tracked source
    testfs::writeText(p / "scripts/build/run.sh", "echo");                        // tracked script
    // Git reads a leading colon in a pathspec as special syntax. The folder is still expected
    // among the outputs, so its name has to reach git as a literal path.
    testfs::writeText(p / ":odd/build/f", "x");                                   // pathspec-like name
    // The ignore rule "build/" matches at any depth, including the tracked folders under src and
    // scripts. Being tracked has to outweigh the matching rule, or committed sources would be
    // offered for deletion.
    testgit::initAndCommit(p, "build/\n.cxx/\n", {"src", "scripts"});
    testfs::writeText(p / ".git/build/f", "x");
    allocate(p / "build/classes/Foo.class", kJustEnough);
    testfs::writeText(p / "app/build/out", "x");
    testfs::writeText(p / ".cxx/obj", "x");
    testfs::writeText(p / "DebugSim/out", "x");                      // untracked but not ignored
    testfs::writeText(p / "src/main/java/com/y/build/New.java", "");  // new source, caught by "build/"

    // Ignored is necessary but not sufficient: DebugSim has a listed name yet is not ignored,
    // while com/y/build is ignored but lies in a Java source tree. The folder inside .git is left
    // out as well.
    EXPECT_EQ(relative(Scanner::findBuildOutputs(p, kNames), p),
              (std::vector<std::string>{".cxx", ":odd/build", "app/build", "build"}));
    const auto items = scanner().scanProjectBuilds({p}, false).items;
    // One item carries all four outputs of the project. Only build/ is large, and the small ones
    // come along because the threshold applies to the project and not to single folders.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths.size(), 4u);
}

TEST_F(ProjectBuilds, EachNestedOrEnclosingWorkTreeDecidesForItsOwnFolders) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    // A project outside git holding two repositories of its own.
    const fs::path p = project("plain");
    // No repository encloses this folder, so its name alone decides. The two below it differ in
    // their ignore rules: libs/foo ignores "build/" and yields its folder, libs/bar ignores
    // nothing and keeps its own.
    testfs::writeText(p / "build/out", "x");
    testfs::writeText(p / "libs/foo/build/out", "x");
    testgit::initAndCommit(p / "libs/foo", "build/\n");
    testfs::writeText(p / "libs/bar/build/out", "x");
    testgit::initAndCommit(p / "libs/bar", "");
    EXPECT_EQ(relative(Scanner::findBuildOutputs(p, kNames), p),
              (std::vector<std::string>{"build", "libs/foo/build"}));

    // A project inside a larger repository, whose ignore rules apply to it.
    const fs::path mono = home() / "mono";
    const fs::path api = project("mono/services/api");
    testfs::writeText(api / "build/out", "x");
    testfs::writeText(api / "build-release/out", "x");
    // The rule is anchored at the root of the larger repository, so it matches only when the
    // question is put relative to that root. build-release has a listed name but no rule, and is
    // left alone.
    testgit::initAndCommit(mono, "/services/api/build/\n");
    EXPECT_EQ(relative(Scanner::findBuildOutputs(api, kNames), api), std::vector<std::string>{"build"});
}

// A linked work tree and a submodule keep ".git" as a file, not a folder; git's answer holds
// there too: a tracked folder named "build" is source, the ignored one beside it an output.
TEST_F(ProjectBuilds, InWorkTreesAndSubmodulesWhereGitIsAFileTrackedBuildIsSource) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    const fs::path main = project("main");
    testfs::writeText(main / "build/tracked.txt", "kaynak");
    testfs::writeText(main / "lib/build/tracked.txt", "kaynak");
    testgit::initAndCommit(main, "/out/\n");
    const fs::path wt = home() / "wt";
    testgit::git(main, {"worktree", "add", "-q", wt.string()});

    const fs::path super = project("super");
    testgit::initAndCommit(super, "");
    // Git's default settings refuse to clone a submodule from a local path, hence the setting
    // passed for this one command.
    testgit::git(super, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", main.string(), "sub"});
    testgit::git(super, {"commit", "-q", "-m", "sub"});

    for (const fs::path& tree : {wt, super / "sub"}) {
        SCOPED_TRACE(tree.string());
        ASSERT_TRUE(fs::is_regular_file(tree / ".git"));
        testfs::writeText(tree / "build/tracked.txt", "elle değişti");  // an uncommitted edit
        // The rule ignores "/out/" as a whole and says nothing of "build". Since "out" is not an
        // output name, the search walks into it and finds a "build" that is ignored through its
        // parent.
        testfs::writeText(tree / "out/build/o", "x");
        EXPECT_EQ(relative(Scanner::findBuildOutputs(tree, kNames), tree), std::vector<std::string>{"out/build"});
    }
}

TEST_F(ProjectBuilds, InsideGitWithoutAGitToolNothingIsTaken) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    const fs::path p = project("app");
    testgit::initAndCommit(p, "build/\n");
    testfs::writeText(p / "build/out", "x");
    // Shows that git approves the folder while it can be found, so the empty result below comes
    // from the missing tool and not from the tree.
    ASSERT_EQ(Scanner::findBuildOutputs(p, kNames).size(), 1u);
    // The empty list leaves no place to look for tools. Without an answer from git the search must
    // not fall back to names, because it could then take tracked folders.
    SystemPaths::ScopedOverride noTools(std::nullopt, std::vector<std::string>{});
    EXPECT_TRUE(Scanner::findBuildOutputs(p, kNames).empty());
}

TEST_F(ProjectBuilds, ExportedGitVariablesNeverRedirectTheQuestion) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    // The project tracks its "build" folder; another repository ignores every "build".
    const fs::path p = project("app");
    testfs::writeText(p / "build/Main.java", "class Main {}");
    testgit::initAndCommit(p, "");
    const fs::path other = home() / "other";
    testfs::writeText(other / "x", "x");
    testgit::initAndCommit(other, "build/\n");
    // Set after both repositories are complete, so that the setup commands are not redirected
    // themselves. If the scanner passed these variables on to git, the other repository would
    // answer that "build" is ignored, and the tracked Main.java would be offered for deletion.
    const testfs::ScopedEnv gitDir("GIT_DIR", (other / ".git").string());
    const testfs::ScopedEnv workTree("GIT_WORK_TREE", other.string());
    const testfs::ScopedEnv index("GIT_INDEX_FILE", (other / ".git/index").string());
    const testfs::ScopedEnv ceiling("GIT_CEILING_DIRECTORIES", home().string());
    EXPECT_TRUE(Scanner::findBuildOutputs(p, kNames).empty());
    EXPECT_TRUE(scanner().scanProjectBuilds({p}, false).items.empty());
}

TEST_F(ProjectBuilds, RepositoryConfigurationNeverRunsAProgram) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    const fs::path p = project("app");
    testfs::writeText(p / "src/a.ts", "x");
    testgit::initAndCommit(p, "build/\n");
    allocate(p / "build/out", kJustEnough);
    const fs::path marker = home() / "ran";
    // Every hook or setting below runs this same command, so the existence of one file tells
    // whether git started any of them.
    const std::string command = "touch " + marker.string();
    // In the repository itself, and in the user's global configuration.
    testgit::git(p, {"config", "core.fsmonitor", command});
    testgit::git(p, {"config", "core.pager", command});
    testfs::writeText(p / ".git/hooks/post-checkout", "#!/bin/sh\n" + command + "\n");
    // Git skips a hook that is not executable, and the check would then prove nothing about hooks.
    fs::permissions(p / ".git/hooks/post-checkout", fs::perms::owner_all);
    testfs::writeText(home() / ".gitconfig", "[core]\n\tfsmonitor = " + command + "\n");
    // Makes git read the .gitconfig written above as the user's global configuration.
    const testfs::ScopedEnv userHome("HOME", home().string());

    const auto items = scanner().scanProjectBuilds({p}, false).items;
    ASSERT_EQ(items.size(), 1u);  // git answered
    EXPECT_EQ(items[0].paths, std::vector<fs::path>{p / "build"});
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProjectBuilds, ThresholdOnTheSumOfOutputsAndStableOrder) {
    const fs::path first = project("first");
    // The first project reaches the limit only as a sum: 25 001 984 + 25 001 984 = 50 003 968
    // bytes.
    allocate(first / "build/a", kJustEnough / 2);
    allocate(first / ".cxx/b", kJustEnough / 2);
    const fs::path bigger = project("bigger");
    allocate(bigger / "build/a", kJustEnough + 100 * kBlock);
    const fs::path shortOne = project("short");
    allocate(shortOne / "build/a", kJustEnough / 2);
    // 25 001 984 + 24 997 888 = 49 999 872 bytes, one block too few, so this project must be
    // missing from the result.
    allocate(shortOne / ".cxx/b", kJustShort - kJustEnough / 2);
    testfs::sparseFile(shortOne / "build/huge", 200'000'000);  // logical size does not count
    const fs::path second = project("second");
    allocate(second / "build/a", kJustEnough);

    const auto items = scanner().scanProjectBuilds({first, bigger, shortOne, second}, false).items;
    // Larger items come first. "first" and "second" have the same size and keep the order in which
    // the projects were passed, so the list does not change between scans.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "bigger");
    EXPECT_EQ(items[1].title, "first");
    // The exact match shows that the sum holds the blocks of the two files and nothing for the
    // folders around them.
    EXPECT_EQ(items[1].bytes, static_cast<std::int64_t>(kJustEnough));
    EXPECT_EQ(relative(items[1].paths, first), (std::vector<std::string>{".cxx", "build"}));
    EXPECT_EQ(items[2].title, "second");
}

TEST_F(ProjectBuilds, StatusTextSafetyAndSelectionFollowTheAge) {
    const fs::path p = project("Developer/MyApp");
    allocate(p / "build/a", kJustEnough);
    // An empty output still counts in the text, which is why the subtitle says "2 build" although
    // one folder holds all the bytes.
    testfs::makeDir(p / ".dart_tool");
    struct Row {
        double age;  // negative: no source file
        const char* status;
        Safety safety;
    };
    // The ages sit on both sides of each change of text: 29 is still active and 30 is not, 179 is
    // still counted in days and 180 is not. Age alters the text but not the safety; a project
    // without any source file is the one that asks for confirmation.
    const std::vector<Row> rows = {
        {3, "aktif (3 gün)", Safety::safe},       {29, "aktif (29 gün)", Safety::safe},
        {30, "30 gün önce", Safety::safe},        {179, "179 gün önce", Safety::safe},
        {180, "6 ay+ dokunulmamış", Safety::safe}, {-1, "kaynak bulunamadı", Safety::confirm},
    };
    for (const auto& r : rows) {
        if (r.age >= 0)
            touchSource(p, r.age);
        else
            fs::remove(p / "index.ts");
        const auto items = scanner().scanProjectBuilds({p}, false).items;
        ASSERT_EQ(items.size(), 1u) << r.status;
        const ScanItem& item = items[0];
        EXPECT_EQ(item.subtitle, std::string("Developer/MyApp · 2 build · ") + r.status);
        EXPECT_EQ(item.title, "MyApp");
        EXPECT_EQ(item.safety, r.safety) << r.status;
        // Even the item that needs confirmation starts selected, so safety and selection must not
        // be derived from each other here.
        EXPECT_TRUE(item.selected) << r.status;
        EXPECT_FALSE(item.locked);
        EXPECT_EQ(item.lockReason, std::nullopt);
        EXPECT_EQ(item.policy, DeletePolicy::permanent);
        EXPECT_TRUE(item.cleanVia.isPaths());
        EXPECT_EQ(item.note, "");
    }
}

TEST_F(ProjectBuilds, RunningBuildLocksEveryItem) {
    const fs::path young = project("young", 1);
    allocate(young / "build/a", kJustEnough);
    // Without sources this project would normally be rated confirm. The running build overrides
    // that rating, so both items end up alike whatever their age.
    const fs::path unknown = project("unknown", -1);
    allocate(unknown / "build/a", kJustEnough);

    const auto category = scanner().scanProjectBuilds({young, unknown}, true);
    EXPECT_EQ(category.key, CategoryKey::projectBuilds);
    EXPECT_EQ(category.name, "Proje build çıktıları");
    EXPECT_EQ(category.icon, "shippingbox");
    ASSERT_EQ(category.items.size(), 2u);
    for (const auto& item : category.items) {
        EXPECT_EQ(item.safety, Safety::danger);
        EXPECT_TRUE(item.locked);
        EXPECT_EQ(item.lockReason, "Bir build çalışıyor");
        EXPECT_FALSE(item.selected);
    }
    // Locked items are not selected, so they add nothing to the total although each holds more
    // than 50 000 000 bytes.
    EXPECT_EQ(category.selectedBytes(), 0);
}

TEST_F(ProjectBuilds, SubtitleOfAProjectOutsideHomeAndOfNestedProjects) {
    const fs::path outer = project("outer");
    const fs::path inner = project("outer/inner");
    allocate(inner / "build/a", kJustEnough);
    const auto items = scanner().scanProjectBuilds({outer, inner}, false).items;
    ASSERT_EQ(items.size(), 2u);
    // The search from the outer project enters the inner one, so both items name the same folder.
    // Code that adds up or deletes across items has to expect a path twice.
    EXPECT_EQ(items[0].paths, items[1].paths);
    EXPECT_EQ(items[0].subtitle, "outer · 1 build · aktif (3 gün)");
    EXPECT_EQ(items[1].subtitle, "outer/inner · 1 build · aktif (3 gün)");

    // This scanner has a home that does not contain the project, so the subtitle falls back to the
    // full path.
    const auto outside = Scanner{home() / "other-home"}.scanProjectBuilds({inner}, false).items;
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].subtitle, inner.string() + " · 1 build · aktif (3 gün)");
}

TEST_F(ProjectBuilds, ScanKeepsOutputsAndTopLevelCachesThroughTheAudit) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    const fs::path plain = project("Developer/plain");
    allocate(plain / "build/a", kJustEnough);
    const fs::path tracked = project("Developer/tracked");
    testgit::initAndCommit(tracked, "/build-release/\n");
    // One block more than the plain project, so the two differ in size. The ignored name is
    // build-release, which shows that the full scan asks git as well.
    allocate(tracked / "build-release/a", kJustEnough + kBlock);
    // 4883 blocks are 20 000 768 bytes for each cache, far below the limit for build outputs, yet
    // both caches are expected in the result.
    for (const char* cache : {".expo", ".pub-cache"}) allocate(home() / cache / "blob", 4883 * kBlock);

    testfs::TempDir root("root");
    // The first argument redirects the scan to an empty root folder. The second stays unset,
    // unlike the empty list used earlier, so git can still be found.
    SystemPaths::ScopedOverride system(root.path(), std::nullopt);
    const ScanConfig config{.bases = {home() / "Developer"},
                            .enabled = {CategoryKey::projectBuilds, CategoryKey::packageCaches}};
    const auto categories = scanner().scanAll(config);

    std::vector<std::string> found;
    for (const auto& category : categories)
        for (const auto& item : category.items) {
            for (const auto& path : item.paths) found.push_back(path.lexically_relative(home()).string());
            // Locked only by a build that happens to run on this machine, never by the rules.
            EXPECT_TRUE(!item.locked || item.lockReason == "Bir build çalışıyor") << *item.lockReason;
        }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{".expo", ".pub-cache", "Developer/plain/build",
                                               "Developer/tracked/build-release"}));
}

// Build tools link one binary into several output folders (cargo does it inside target/): the
// item counts the file once, as du does for its folders together.
TEST_F(ProjectBuilds, AFileLinkedIntoTwoOutputsCountsOnce) {
    const fs::path p = project("linked");
    allocate(p / "build/tool", kJustEnough);
    testfs::makeDir(p / ".cxx");
    // Both names refer to one inode, so adding up the folders separately would give 100 007 936
    // bytes instead of 50 003 968. Both folders must still appear in the paths.
    fs::create_hard_link(p / "build/tool", p / ".cxx/tool");
    const auto items = scanner().scanProjectBuilds({p}, false).items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].bytes, static_cast<std::int64_t>(kJustEnough));
    EXPECT_EQ(relative(items[0].paths, p), (std::vector<std::string>{".cxx", "build"}));
}
