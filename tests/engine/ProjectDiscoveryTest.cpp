// Project discovery below base folders and the age of a project's sources, over fake trees.
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using PathList = std::vector<fs::path>;

// Takes its list by value, so sorting leaves the caller's list alone. It is used where several
// projects share a base, since the order of a folder listing is not defined.
PathList sorted(PathList p) {
    std::sort(p.begin(), p.end());
    return p;
}

TEST(DiscoverProjects, BaseThatIsAProjectYieldsOnlyItself) {
    testfs::TempDir dir;
    testfs::writeText(dir / "base/package.json", "{}");
    // A project inside another one. The search stops at the first marker it meets on the way down,
    // so this folder is not reported although it has a valid marker and is within the depth limit.
    testfs::writeText(dir / "base/packages/inner/Cargo.toml", "");
    EXPECT_EQ(Scanner::discoverProjects({dir / "base"}, 4), PathList{dir / "base"});
}

TEST(DiscoverProjects, MarkersAndProjectFileExtensionsExactly) {
    testfs::TempDir dir;
    const auto base = dir / "base";
    const char* markers[] = {"package.json",     "build.gradle",   "build.gradle.kts", "settings.gradle",
                             "pubspec.yaml",     "Cargo.toml",     "go.mod",           "Podfile",
                             "requirements.txt", "pyproject.toml", "Package.swift"};
    PathList expected;
    int n = 0;
    for (const char* m : markers) {
        // The counter runs on through the second loop, giving p0 to p10 for the markers and p11 to
        // p14 for the extensions. Every project therefore has exactly one reason to be found.
        const auto project = base / ("p" + std::to_string(n++));
        testfs::writeText(project / m, "");
        expected.push_back(project);
    }
    for (const char* entry : {"App.xcodeproj", "App.xcworkspace", "Tool.csproj", "All.sln"}) {
        const auto project = base / ("p" + std::to_string(n++));
        // All four are created as folders, even those that are normally files, so the extension
        // alone has to decide and not the kind of entry.
        testfs::makeDir(project / entry);
        expected.push_back(project);
    }
    // Not projects: other letter case, a hidden marker-like name, an extension-less look-alike.
    testfs::writeText(base / "n-case/Package.json", "");
    testfs::writeText(base / "n-case2/cargo.toml", "");
    testfs::writeText(base / "n-hidden/.package.json", "");
    testfs::writeText(base / "n-plain/xcodeproj", "");
    testfs::writeText(base / "n-upper/App.XCODEPROJ", "");
    EXPECT_EQ(sorted(Scanner::discoverProjects({base}, 4)), sorted(expected));
}

TEST(DiscoverProjects, DepthLimitCountsLevelsBelowTheBase) {
    testfs::TempDir dir;
    const auto base = dir / "base";
    // The folder that holds the marker is what counts: "four" lies 4 levels below the base and
    // "five" 5. Limit 4 therefore finds the first, 5 finds both and 3 finds neither.
    testfs::writeText(base / "1/2/3/four/go.mod", "");
    testfs::writeText(base / "1/2/3/x/five/go.mod", "");
    EXPECT_EQ(Scanner::discoverProjects({base}, 4), PathList{base / "1/2/3/four"});
    EXPECT_EQ(sorted(Scanner::discoverProjects({base}, 5)), sorted({base / "1/2/3/four", base / "1/2/3/x/five"}));
    EXPECT_TRUE(Scanner::discoverProjects({base}, 3).empty());
}

TEST(DiscoverProjects, NeverInsideDependencyBuildOrHiddenFolders) {
    testfs::TempDir dir;
    const auto base = dir / "base";
    for (const char* name : {"node_modules", ".git", "Pods", "build", "build-release", ".cxx", ".dart_tool",
                             "DerivedData", ".next", "dist", ".build", ".hidden"})
        testfs::writeText(base / "web" / name / "pkg/package.json", "{}");
    // This project lies exactly as deep as the ones in the skipped folders, 3 levels below the
    // base, so the depth limit of 4 cannot be the reason those are missing.
    testfs::writeText(base / "web/src/app/package.json", "{}");
    EXPECT_EQ(Scanner::discoverProjects({base}, 4), PathList{base / "web/src/app"});
}

TEST(DiscoverProjects, LinkedFoldersAreNotFollowed) {
    testfs::TempDir dir;
    const auto base = dir / "base";
    testfs::writeText(base / "code/site/package.json", "{}");
    testfs::writeText(dir / "elsewhere/p1/package.json", "{}");
    testfs::writeText(dir / "elsewhere/p2/go.mod", "");
    fs::create_directory_symlink(dir / "elsewhere", base / "code/linked");
    // This link and the next lead back into the tree and would form a cycle. The generous limit of
    // 6 leaves room for repeated finds if links were followed.
    fs::create_directory_symlink(base, base / "code/up");
    fs::create_directory_symlink(base / "code", base / "code/self");
    EXPECT_EQ(Scanner::discoverProjects({base}, 6), PathList{base / "code/site"});
}

TEST(DiscoverProjects, OverlappingBasesReportAProjectOnceInBaseOrder) {
    testfs::TempDir dir;
    const auto projects = dir / "Projects";
    testfs::writeText(projects / "web/site/package.json", "{}");
    testfs::writeText(projects / "api/go.mod", "");
    testfs::writeText(dir / "Other/tool/Cargo.toml", "");
    fs::create_directory_symlink(projects, dir / "ProjectsLink");
    // "web" comes before the folder that contains it, so web/site is reported from the narrower
    // base and precedes api. The missing base adds nothing, and neither the link nor the spelling
    // with a trailing slash produces a second entry for a known project.
    const auto found = Scanner::discoverProjects(
        {dir / "Other", dir / "missing", projects / "web", projects, dir / "ProjectsLink", projects.native() + "/"}, 4);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], dir / "Other/tool");
    EXPECT_EQ(found[1], projects / "web/site");
    EXPECT_EQ(found[2], projects / "api");
}

std::chrono::system_clock::time_point daysAgo(double days) {
    // The days go through a floating-point duration so that fractions survive; the cast then cuts
    // to whole clock ticks.
    return std::chrono::system_clock::now() -
           std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(days * 86400.0));
}

// Two hours past a whole number of days, so a daylight-saving change in between cannot move
// the count.
constexpr double kHours2 = 2.0 / 24.0;

TEST(ProjectAgeDays, NewestSourceFileCounts) {
    testfs::TempDir dir;
    const auto p = dir / "p";
    // 45 days and two hours must come out as 45, so the age is cut to whole days and not rounded
    // up. The older file has no influence.
    testfs::setMTime(testfs::writeText(p / "Sources/App.swift", ""), daysAgo(45 + kHours2));
    testfs::setMTime(testfs::writeText(p / "Sources/Old.py", ""), daysAgo(300));
    // README.md is new but not a source file, and the files after it are sources in folders that
    // are skipped. If any of these five counted, the age would be 0 instead of 45.
    testfs::writeText(p / "README.md", "today");
    testfs::writeText(p / "node_modules/dep/index.js", "today");
    testfs::writeText(p / "Pods/Lib/Lib.swift", "today");
    testfs::writeText(p / "build/gen/out.kt", "today");
    testfs::writeText(p / ".git/hooks/x.rb", "today");
    testfs::writeText(p / "Sources/sub/node_modules/y.ts", "today");
    EXPECT_EQ(Scanner::projectAgeDays(p), 45);

    // Hidden folders other than ".git" are looked into.
    testfs::setMTime(testfs::writeText(p / ".next/server/page.js", ""), daysAgo(3 + kHours2));
    EXPECT_EQ(Scanner::projectAgeDays(p), 3);
}

// A Rust project's sources are ".rs" files: without them counted, an idle Cargo project had no
// age and its target/ folder was never offered.
TEST(ProjectAgeDays, RustSourcesGiveACargoProjectItsAge) {
    testfs::TempDir dir;
    const auto p = dir / "crate";
    testfs::writeText(p / "Cargo.toml", "[package]");
    testfs::setMTime(testfs::writeText(p / "src/main.rs", ""), daysAgo(120 + kHours2));
    // Written just now, but neither this text file nor Cargo.toml is a source, so the 120 days of
    // main.rs stand.
    testfs::writeText(p / "target/debug/build/x/out.txt", "today");
    EXPECT_EQ(Scanner::projectAgeDays(p), 120);
}

// No value must stay distinct from 0: an unknown age means that no source was found, while 0 means
// that one was changed today.
TEST(ProjectAgeDays, NoValueWithoutReadableSources) {
    testfs::TempDir dir;
    testfs::writeText(dir / "deps/node_modules/a/index.js", "");
    testfs::writeText(dir / "deps/package.json", "{}");
    testfs::writeText(dir / "docs/README.md", "");
    testfs::makeDir(dir / "links");
    fs::create_directory_symlink(dir / "deps/node_modules/a", dir / "links/a");
    EXPECT_EQ(Scanner::projectAgeDays(dir / "deps"), std::nullopt);
    EXPECT_EQ(Scanner::projectAgeDays(dir / "docs"), std::nullopt);
    EXPECT_EQ(Scanner::projectAgeDays(dir / "links"), std::nullopt);  // the linked folder is not entered
    EXPECT_EQ(Scanner::projectAgeDays(dir / "missing"), std::nullopt);
}

// Whether the file system lists `first` before `second` in `dir` (both entries of it).
bool listedBefore(const fs::path& dir, const std::string& first, const std::string& second) {
    // Reads the raw order of readdir, which is the order a walk of the folder meets. The first of
    // the two names decides; if the folder cannot be opened, or neither name is in it, the answer
    // is false.
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    std::string seen;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == first || name == second) {
            seen = name;
            break;
        }
    }
    ::closedir(d);
    return seen == first;
}

// `count` empty files in `folder`.
void emptyFiles(const fs::path& folder, int from, int to) {
    fs::create_directories(folder);
    // The range is half open, so a later call can continue where the last one stopped: 0 to 39'998
    // makes 39 998 files, and 39'998 to 39'999 adds exactly one.
    for (int i = from; i < to; ++i) {
        const int fd = ::open((folder / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

TEST(ProjectAgeDays, LooksAtTheFirstFortyThousandEntriesOnly) {
    testfs::TempDir dir;
    const auto p = dir / "p";
    testfs::writeText(p / "main.swift", "");
    // A padding folder that the file system lists before main.swift.
    fs::path pad;
    // The listing order cannot be chosen, so names are tried until one is listed before
    // main.swift. Rejected folders are removed, as they would count as entries too, and the limit
    // of 200 ends the loop on a file system that always lists new folders last.
    for (int i = 0; pad.empty(); ++i) {
        ASSERT_LT(i, 200);
        const auto candidate = testfs::makeDir(p / ("pad" + std::to_string(i)));
        if (listedBefore(p, candidate.filename(), "main.swift")) pad = candidate;
        else fs::remove(candidate);
    }
    // The folder and 39 998 files in it are 39 999 entries: main.swift is the 40 000th.
    emptyFiles(pad, 0, 39'998);
    EXPECT_EQ(Scanner::projectAgeDays(p), 0);
    // One more file makes 40 000 entries ahead of main.swift, which becomes number 40 001 and is
    // no longer seen. The age disappears instead of being computed from a part of the tree.
    emptyFiles(pad, 39'998, 39'999);
    EXPECT_EQ(Scanner::projectAgeDays(p), std::nullopt);
}

TEST(ProjectAgeDays, PythonEnvironmentsNeverUseUpTheEntryCap) {
    testfs::TempDir dir;
    const auto p = dir / "p";
    // The parent folder must exist beforehand, because the rename into site-packages below does
    // not create it.
    testfs::makeDir(p / "lib/python3.11");
    testfs::makeDir(p / ".venv");
    testfs::makeDir(p / "venv");
    // The fresh source lies in a folder the file system lists after every environment.
    fs::path source;
    for (int i = 0; source.empty(); ++i) {
        ASSERT_LT(i, 400);
        const std::string name = "src" + std::to_string(i);
        testfs::writeText(p / name / "app.py", "print()");
        // The source has to come after all three places. Otherwise it could be met before the cap
        // is reached, and the test would pass even if the environments were walked.
        if (listedBefore(p, ".venv", name) && listedBefore(p, "venv", name) && listedBefore(p, "lib", name))
            source = p / name / "app.py";
        else
            fs::remove_all(p / name);
    }
    // The name must be free again, since the loop below moves the files only to a place that does
    // not exist yet.
    fs::remove(p / "venv");
    // 45 000 installed files, moved through each place an environment lives.
    emptyFiles(p / ".venv/lib", 0, 45'000);
    for (const char* place : {".venv", "venv", "lib/python3.11/site-packages"}) {
        // The same 45 000 files travel from .venv to venv and then to site-packages, so they are
        // created once. In the first round the place already exists and nothing moves. Walking
        // into any of them would exceed the cap of 40 000 and lose the age.
        if (!fs::exists(p / place)) fs::rename(p / (std::string(place) == "venv" ? ".venv" : "venv"), p / place);
        EXPECT_EQ(Scanner::projectAgeDays(p), 0) << place;
    }
}

// Sources dated centuries away either side: a future date was changed no earlier than now, a
// date long past gives a long age, and neither overflows the clock.
TEST(ProjectAgeDays, FarDatesGiveAnAgeInsteadOfAnOverflow) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "home");
    const fs::path p = home / "Projects/shop";
    testfs::writeText(p / "package.json", "{}");
    testfs::allocatedFile(p / "node_modules/lib/a.js", 40'000'000);
    const fs::path source = testfs::writeText(p / "index.js", "x");
    struct Row {
        std::int64_t seconds;  // since 1970
        const char* what;
        bool future;
    };
    // A signed 64-bit count of nanoseconds reaches 9 223 372 036 whole seconds on either side of
    // 1970. The rows lie on and beyond both ends, where multiplying the seconds by 1 000 000 000
    // would overflow.
    const std::vector<Row> rows = {
        {9'987'000'000, "2286", true},
        {9'223'372'036, "the last second a nanosecond clock holds", true},
        {16'725'225'600, "2500", true},
        {-2'145'916'800, "1902, which every file system holds", false},
        {-2'208'988'800, "1900", false},
        {-9'223'372'037, "a second before a nanosecond clock reaches", false},
        {-11'676'096'000, "1600", false},
    };
    int checked = 0;
    for (const auto& r : rows) {
        // The system call takes plain seconds, so it can set dates that a nanosecond clock type
        // could not even express.
        const struct timespec times[2] = {{r.seconds, 0}, {r.seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        struct stat st {};
        ASSERT_EQ(::lstat(source.c_str(), &st), 0);
        // A file system may store a different date than the one asked for. Comparing with what was
        // read back skips such a row, and the counter makes sure that at least one row was really
        // tested.
        if (st.st_mtim.tv_sec != r.seconds) continue;  // the file system cannot hold it
        ++checked;
        const std::optional<int> age = Scanner::projectAgeDays(p);
        ASSERT_TRUE(age.has_value()) << r.what;
        if (r.future)
            EXPECT_EQ(*age, 0) << r.what;
        else
            EXPECT_GT(*age, 120 * 365) << r.what;
        // The same age decides whether the dependencies are offered at a limit of 30 days: a
        // future date counts as 0 days and gives no item, a past one gives the node_modules item.
        EXPECT_EQ(Scanner{home}.scanProjectDeps({p}, 30).items.size(), r.future ? 0u : 1u) << r.what;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
