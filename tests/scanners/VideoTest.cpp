#include "ScannerWorld.h"

#include "ChildProcess.h"

#include "engine/Shell.h"
#include "platform/SystemPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;
using testfs::allocatedFile;
using testfs::sparseFile;

namespace {

constexpr std::uint64_t MB = 1'000'000;

struct Video : ::testing::Test {
    ScannerWorld w;
    fs::path movies = testfs::makeDir(w.home / "Movies");
    ScanConfig config;

    std::vector<Scanner::Candidate> candidates(const std::vector<std::string>& refs = {}) {
        return Scanner::findCandidates({movies}, refs);
    }
    static bool hasCandidate(const std::vector<Scanner::Candidate>& cs, const fs::path& p) {
        return std::any_of(cs.begin(), cs.end(), [&](const auto& c) { return c.url == p; });
    }
    static std::optional<Scanner::Kind> kindOf(const std::vector<Scanner::Candidate>& cs, const fs::path& p) {
        for (const auto& c : cs)
            if (c.url == p) return c.kind;
        return std::nullopt;
    }
    std::vector<ScanItem> projectItems() {
        auto items = w.scanner.scanVideoProduction(config).items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const ScanItem& i) { return i.title == "Geçici render klasörleri" || i.title == "CapCut önbelleği"; }),
                    items.end());
        return items;
    }
};

}  // namespace

TEST(VersionKey, Table) {
    struct Case {
        const char* name;
        std::optional<std::pair<const char*, double>> expected;
    };
    const Case cases[] = {
        {"Final_v3.mp4", {{"final", 3.0}}},
        {"film_v2_v10.mov", {{"film", 2.1}}},
        {"clip v4 color.mov", {{"clip color", 4.0}}},
        {"v1.mp4", {{"", 1.0}}},
        {"cut-v7-final.mov", {{"cut-final", 7.0}}},
        {"a_v1_v2_v3.mp4", {{"a", 1.0203}}},
        {"rev2.mp4", std::nullopt},
        {"v2.1.mp4", std::nullopt},
        {"intro.mp4", std::nullopt},
        {"film_v12x.mov", std::nullopt},
        {"film_V2.mov", {{"film", 2.0}}},  // lower-cased first
        {"film_v99999999999999999999_v2.mov", {{"film", 2.0}}},  // an overlong number is left out
    };
    for (const auto& c : cases) {
        const auto key = Scanner::versionKey(c.name);
        ASSERT_EQ(key.has_value(), c.expected.has_value()) << c.name;
        if (!key) continue;
        EXPECT_EQ(key->stem, c.expected->first) << c.name;
        EXPECT_NEAR(key->version, c.expected->second, 1e-9) << c.name;
    }
}

TEST(VideoKinds, LabelsRoundTrip) {
    for (auto k : {Scanner::Kind::frames, Scanner::Kind::intermediate, Scanner::Kind::backup, Scanner::Kind::experiment,
                   Scanner::Kind::version})
        EXPECT_EQ(Scanner::kindFromLabel(Scanner::kindLabel(k)), k);
    EXPECT_EQ(Scanner::kindLabel(Scanner::Kind::version), "eski sürüm");
    EXPECT_EQ(Scanner::kindFromLabel("Eski sürüm"), std::nullopt);
}

TEST_F(Video, ProjectFolderRules) {
    const fs::path project = movies / "Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    testfs::makeDir(project / "_yedek");
    testfs::makeDir(project / "PAYLAS/_yedek");
    testfs::makeDir(project / "ham/_tmp");
    testfs::writeText(project / "kullanilan/_yedek/clip.mov", "x");
    testfs::makeDir(project / "parts/Onceki_kurgu");
    testfs::makeDir(project / "parts/final_x_is");
    testfs::makeDir(project / "parts/backup");
    testfs::makeDir(project / "parts/deneme_2");
    testfs::writeText(project / "parts/trial_project/project.json", "{}");
    testfs::makeDir(project / "parts/.hidden/_tmp");
    testfs::makeDir(project / "node_modules/_tmp");
    testfs::makeDir(movies / "Proje/_yedek");
    testfs::makeDir(movies / "Proje/render_cache");
    testfs::makeDir(movies / "Plain/render_cache/_tmp");
    testfs::makeDir(movies / "_tmp");

    const auto cs = candidates({(project / "kullanilan/_yedek/clip.mov").string()});
    EXPECT_EQ(kindOf(cs, project / "_yedek"), Scanner::Kind::backup);
    EXPECT_FALSE(hasCandidate(cs, project / "PAYLAS/_yedek"));
    EXPECT_FALSE(hasCandidate(cs, project / "ham/_tmp"));
    EXPECT_FALSE(hasCandidate(cs, project / "kullanilan/_yedek"));  // a project still uses its clip
    EXPECT_EQ(kindOf(cs, project / "parts/Onceki_kurgu"), Scanner::Kind::backup);
    EXPECT_EQ(kindOf(cs, project / "parts/final_x_is"), Scanner::Kind::intermediate);
    EXPECT_EQ(kindOf(cs, project / "parts/backup"), Scanner::Kind::backup);
    EXPECT_EQ(kindOf(cs, project / "parts/deneme_2"), Scanner::Kind::experiment);
    EXPECT_FALSE(hasCandidate(cs, project / "parts/trial_project"));
    EXPECT_FALSE(hasCandidate(cs, project / "parts/.hidden/_tmp"));
    EXPECT_FALSE(hasCandidate(cs, project / "node_modules/_tmp"));
    // Depth 2: a name beginning with "_" is never a candidate; render_cache only in a project.
    EXPECT_FALSE(hasCandidate(cs, movies / "Proje/_yedek"));
    EXPECT_FALSE(hasCandidate(cs, movies / "Proje/render_cache"));
    EXPECT_TRUE(hasCandidate(cs, movies / "Plain/render_cache/_tmp"));  // entered, then found deeper
    EXPECT_FALSE(hasCandidate(cs, movies / "_tmp"));                     // depth 1 never

    testfs::writeText(movies / "Proje/notes.md", "signal");
    EXPECT_EQ(kindOf(candidates(), movies / "Proje/render_cache"), Scanner::Kind::intermediate);
}

TEST_F(Video, FrameFolderRatio) {
    const auto frames = [&](const std::string& name, int images, int others) {
        const fs::path f = movies / "P/shots" / name;
        for (int i = 0; i < images; ++i) testfs::writeText(f / ("f" + std::to_string(i) + ".PNG"), "");
        for (int i = 0; i < others; ++i) testfs::writeText(f / ("o" + std::to_string(i) + ".txt"), "");
        return f;
    };
    const fs::path yes = frames("seq1", 100, 25);
    const fs::path few = frames("seq2", 99, 25);
    const fs::path diluted = frames("seq3", 100, 30);
    EXPECT_TRUE(Scanner::isFrameFolder(yes));
    EXPECT_FALSE(Scanner::isFrameFolder(few));
    EXPECT_FALSE(Scanner::isFrameFolder(diluted));
    EXPECT_EQ(kindOf(candidates(), yes), Scanner::Kind::frames);
}

TEST_F(Video, LargeFilesAndVersions) {
    const fs::path dir = movies / "P/cuts";
    sparseFile(dir / "tmp_render.mov", 20 * MB - 1);
    sparseFile(dir / "tmp_render2.mov", 20 * MB);
    sparseFile(dir / "onceki_kurgu.mp4", 20 * MB);
    sparseFile(dir / "preview.wav", 30 * MB);
    sparseFile(movies / "P/tmp_top.mov", 30 * MB);
    sparseFile(movies / "tmp_base.mov", 30 * MB);  // depth 1
    for (int v = 1; v <= 3; ++v) {
        sparseFile(dir / ("final_v" + std::to_string(v) + ".mp4"), 25 * MB);
        testfs::setAgeDays(dir / ("final_v" + std::to_string(v) + ".mp4"), 10.0 - v);
    }
    sparseFile(dir / "small_v1.mp4", 25 * MB);
    sparseFile(dir / "small_v2.mp4", 25 * MB);
    sparseFile(dir / "small_v3.mp4", 19 * MB);  // too small to count in its group
    sparseFile(dir / "mix_v1.mp4", 25 * MB);
    sparseFile(dir / "mix_v2.mov", 25 * MB);
    sparseFile(dir / "mix_v3.mov", 25 * MB);
    for (int v = 1; v <= 3; ++v) {  // equal dates: the lowest version goes
        const fs::path p = sparseFile(dir / ("same_v" + std::to_string(v) + ".mp4"), 25 * MB);
        testfs::setAgeDays(p, 5);
    }

    const auto cs = candidates();
    EXPECT_FALSE(hasCandidate(cs, dir / "tmp_render.mov"));
    EXPECT_EQ(kindOf(cs, dir / "tmp_render2.mov"), Scanner::Kind::intermediate);
    EXPECT_EQ(kindOf(cs, dir / "onceki_kurgu.mp4"), Scanner::Kind::backup);
    EXPECT_EQ(kindOf(cs, dir / "preview.wav"), Scanner::Kind::intermediate);
    EXPECT_EQ(kindOf(cs, movies / "P/tmp_top.mov"), Scanner::Kind::intermediate);
    EXPECT_FALSE(hasCandidate(cs, movies / "tmp_base.mov"));
    EXPECT_EQ(kindOf(cs, dir / "final_v1.mp4"), Scanner::Kind::version);
    EXPECT_FALSE(hasCandidate(cs, dir / "final_v2.mp4"));
    EXPECT_FALSE(hasCandidate(cs, dir / "final_v3.mp4"));
    for (const char* n : {"small_v1.mp4", "small_v2.mp4", "mix_v1.mp4", "mix_v2.mov", "mix_v3.mov"})
        EXPECT_FALSE(hasCandidate(cs, dir / n)) << n;
    EXPECT_EQ(kindOf(cs, dir / "same_v1.mp4"), Scanner::Kind::version);
    EXPECT_FALSE(hasCandidate(cs, dir / "same_v2.mp4"));
}

// A file claiming a date past 2262 overflowed the nanosecond clock and sorted as the oldest.
TEST_F(Video, VersionsDatedFarOffStillOrderByDate) {
    const fs::path dir = movies / "P/cuts";
    const long long dates[] = {-2'164'406'400LL /* 1901 */, 9'985'075'200LL /* 2286 */, 1'700'000'000LL};
    for (int v = 1; v <= 3; ++v)
        testfs::setMTimeSeconds(sparseFile(dir / ("far_v" + std::to_string(v) + ".mp4"), 25 * MB), dates[v - 1]);
    const auto cs = candidates();
    EXPECT_EQ(kindOf(cs, dir / "far_v1.mp4"), Scanner::Kind::version);
    EXPECT_FALSE(hasCandidate(cs, dir / "far_v2.mp4"));
    EXPECT_FALSE(hasCandidate(cs, dir / "far_v3.mp4"));
}

TEST_F(Video, DeliveredProjectIsOfferedAndPreselected) {
    const fs::path project = movies / "Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    sparseFile(project / "PAYLAS/final.mp4", 1000);
    allocatedFile(project / "_yedek/old.mov", 60 * MB);
    testfs::setTreeAgeDays(project, 3.2);

    auto items = projectItems();
    ASSERT_EQ(items.size(), 1u);
    const ScanItem& item = items[0];
    EXPECT_EQ(item.title, "Kanal/bolum-1");
    EXPECT_EQ(item.subtitle, "✓ teslim edildi · 3 gündür dokunulmadı · 1 yedek/eski");
    EXPECT_EQ(item.safety, Safety::safe);
    EXPECT_EQ(item.policy, DeletePolicy::permanent);
    EXPECT_TRUE(item.selected);
    EXPECT_FALSE(item.locked);
    EXPECT_EQ(item.paths, std::vector<fs::path>{project / "_yedek"});

    // Without a delivery record: confirm, to the Trash, not selected.
    fs::remove_all(project / "PAYLAS");
    testfs::setTreeAgeDays(project, 3.2);
    items = projectItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].safety, Safety::confirm);
    EXPECT_EQ(items[0].policy, DeletePolicy::trash);
    EXPECT_FALSE(items[0].selected);
    EXPECT_TRUE(items[0].subtitle.rfind("teslim kaydı yok", 0) == 0);

    // A delivered copy higher up counts.
    sparseFile(movies / "Kanal/teslim/bolum-1/out.mp4", 1000);
    EXPECT_TRUE(Scanner::isDelivered(project, movies));
}

// The leftover walk reads the desktop's videos folder too, and offers a leftover only when the
// reference search read every project that might use it: a search cut at its entry cap, or
// one that met a broken project file, offers none.
TEST_F(Video, LeftoversOnlyWhereEveryProjectWasRead) {
    testfs::writeText(w.home / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\n");
    const fs::path project = w.home / "Videolar/Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    allocatedFile(project / "_yedek/old.mov", 60 * MB);
    testfs::setTreeAgeDays(project, 3.2);
    const auto offered = [&] {
        std::vector<fs::path> paths;
        for (const auto& item : projectItems()) paths.insert(paths.end(), item.paths.begin(), item.paths.end());
        return paths;
    };
    ASSERT_EQ(offered(), std::vector<fs::path>{project / "_yedek"});
    {
        for (int i = 0; i < 30; ++i) testfs::writeText(w.home / "Documents/notlar" / (std::to_string(i) + ".txt"), "x");
        const Scanner::ScopedVideoWalkCap cap(20);
        EXPECT_EQ(offered(), std::vector<fs::path>{}) << "cut at the cap";
    }
    testfs::writeText(w.home / "Desktop/yarim.kdenlive", "<mlt><property name=\"resource\">" + project.string());
    EXPECT_EQ(offered(), std::vector<fs::path>{}) << "a broken project";
}

// A project a render job is writing (an ffmpeg command line naming it) is locked, however
// long ago its files changed.
TEST_F(Video, AProjectARenderJobWritesIsLocked) {
    if (!fs::exists("/bin/ps")) GTEST_SKIP() << "no ps";
    const fs::path project = movies / "Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    allocatedFile(project / "_yedek/old.mov", 60 * MB);
    testfs::setTreeAgeDays(project, 3);
    ASSERT_FALSE(projectItems().at(0).locked);

    const std::string output = (project / "render.mp4").string();
    // A shell whose command line reads like an ffmpeg job; its sleep ends with its group.
    std::optional<ChildProcess> job;
    job.emplace("/bin/sh", ChildProcess::Options{.arguments = {"-c", "/bin/sleep 600; true", "ffmpeg", "-i", "in.mov", output}});
    const auto items = projectItems();
    job.reset();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].locked);
    EXPECT_EQ(items[0].lockReason, "Render çalışıyor — Kanal/bolum-1");
    EXPECT_EQ(items[0].safety, Safety::danger);
    EXPECT_FALSE(items[0].selected);
}

TEST_F(Video, RecentChangesLockTheProject) {
    const fs::path project = movies / "Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    allocatedFile(project / "_yedek/old.mov", 60 * MB);
    const std::tuple<double, bool, const char*> cases[] = {
        {30.0 / 1440, true, "az önce değişti"},
        {90.0 / 1440, true, "1 saattir dokunulmadı"},
        {121.0 / 1440, false, "2 saattir dokunulmadı"},
    };
    for (const auto& [days, locked, text] : cases) {
        testfs::setTreeAgeDays(project, days);
        const auto items = projectItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].locked, locked) << text;
        EXPECT_NE(items[0].subtitle.find(text), std::string::npos) << items[0].subtitle;
        if (locked) {
            EXPECT_EQ(items[0].safety, Safety::danger);
            EXPECT_EQ(items[0].lockReason, "Üzerinde çalışılıyor (son 2 saatte değişti)");
            EXPECT_FALSE(items[0].selected);
        }
    }
}

TEST_F(Video, SizeLimitCodeProjectsAndProtectedPaths) {
    const fs::path project = movies / "Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    allocatedFile(project / "_yedek/old.mov", 12206 * 4096);  // 49 995 776: under the limit
    testfs::setTreeAgeDays(project, 10);
    EXPECT_TRUE(projectItems().empty());
    allocatedFile(project / "_yedek/more.mov", 4096 * 2);
    testfs::setTreeAgeDays(project, 10);
    EXPECT_EQ(projectItems().size(), 1u);

    config.protectedPaths = {(project / "_yedek").string()};
    EXPECT_TRUE(projectItems().empty());
    config.protectedPaths.clear();

}

TEST_F(Video, CodeProjectsAreNotVideoProjects) {
    const fs::path project = movies / "Kanal/site";
    testfs::writeText(project / "plan.md", "plan");
    allocatedFile(project / "_yedek/old.bin", 60 * MB);
    testfs::writeText(project / "web/package.json", "{}");
    testfs::setTreeAgeDays(project, 10);
    EXPECT_FALSE(Scanner::isVideoProject(project));
    EXPECT_TRUE(projectItems().empty());

    // Two folders down, a code marker no longer matters; a video file makes it a video project.
    fs::rename(project / "web", project / "_yedek/web");
    sparseFile(project / "clip.mov", 1000);
    testfs::setTreeAgeDays(project, 10);
    EXPECT_TRUE(Scanner::isVideoProject(project));
    EXPECT_EQ(projectItems().size(), 1u);
}

TEST_F(Video, OverlappingBasesReportAPathOnce) {
    const fs::path project = movies / "Kanal/bolum-1";
    testfs::writeText(project / "plan.md", "plan");
    allocatedFile(project / "_yedek/old.mov", 60 * MB);
    testfs::setTreeAgeDays(project, 10);
    config.bases = {movies / "Kanal/", movies};
    const auto items = projectItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths.size(), 1u);
    EXPECT_EQ(items[0].bytes, testfs::allocated(project / "_yedek/old.mov"));
}

namespace {

// The temporary folder lies apart from the fake home, as on a real machine, and is called
// "tmp"; the process table is the real one, reached through the fake system root.
struct TempFolders : Video {
    testfs::TempDir systemTemp{"systmp"};
    testfs::ScopedEnv tmpdir{"TMPDIR", testfs::makeDir(systemTemp / "tmp").string()};
    fs::path temp = SystemPaths::temporaryDirectory();

    void SetUp() override { fs::create_directory_symlink("/proc", w.sys("/proc")); }

    fs::path stale(const std::string& name, std::uint64_t bytes, double days, const fs::path& in = {}) {
        const fs::path p = (in.empty() ? temp : in) / name;
        allocatedFile(p / "render.bin", bytes);
        testfs::setTreeAgeDays(p, days);
        return p;
    }
    const ScanItem* tempItem(const std::vector<ScanItem>& items) {
        for (const auto& i : items)
            if (i.title == "Geçici render klasörleri") return &i;
        return nullptr;
    }
    std::vector<fs::path> offered() {
        const auto items = w.scanner.scanVideoProduction(config).items;
        const ScanItem* item = tempItem(items);
        std::vector<fs::path> paths = item != nullptr ? item->paths : std::vector<fs::path>{};
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

}  // namespace

TEST_F(TempFolders, OnlyOldLargeIdleFoldersOfOursAreOffered) {
    const fs::path a = stale("render-a", 60 * MB, 1);
    const fs::path b = stale("render-b", 50 * MB, 1);
    stale("young", 60 * MB, 0.05);
    stale("small", 19 * MB, 1);
    stale("_MEI1234", 60 * MB, 1);
    testfs::setAgeDays(allocatedFile(temp / "plain.bin", 60 * MB), 1);
    // An old folder whose deepest file was written a minute ago is in use.
    const fs::path deep = stale("deep", 60 * MB, 1);
    testfs::setAgeDays(testfs::writeText(deep / "a/b/c/frame.exr", "x"), 1.0 / 1440);
    testfs::setAgeDays(deep / "a/b/c", 1);
    testfs::setAgeDays(deep / "a/b", 1);
    testfs::setAgeDays(deep / "a", 1);
    testfs::setAgeDays(deep, 1);
    // An old folder where a subfolder itself changed a minute ago (a file went away there).
    const fs::path emptied = stale("emptied", 60 * MB, 1);
    testfs::writeText(emptied / "x/y/gone.tmp", "x");
    testfs::setTreeAgeDays(emptied, 1);
    fs::remove(emptied / "x/y/gone.tmp");
    testfs::setAgeDays(emptied / "x", 1);
    testfs::setAgeDays(emptied, 1);

    const fs::path busy = stale("busy", 60 * MB, 1);
    const int fd = ::open((busy / "render.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto paths = offered();
    ::close(fd);
    EXPECT_EQ(paths, (std::vector<fs::path>{a, b}));
    const auto items = w.scanner.scanVideoProduction(config).items;
    const ScanItem* item = tempItem(items);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->subtitle, "3 klasör · sistem geçici dizini · 2 saatten eski");  // busy is closed now
    EXPECT_TRUE(item->selected);

    fs::remove_all(busy);
    fs::remove_all(deep);
    fs::remove_all(emptied);
    if (testfs::runningAsRoot()) {
        // Another user's folder is never ours to remove.
        ASSERT_EQ(::chown(a.c_str(), 12345, 12345), 0);
        EXPECT_EQ(offered(), std::vector<fs::path>{});  // b alone is under 100 MB
    }
}

TEST_F(TempFolders, FoldersAChildProcessUsesAreNotOffered) {
    const fs::path a = stale("render-a", 60 * MB, 1);
    const fs::path b = stale("render-b", 60 * MB, 1);
    const fs::path c = stale("render-c", 60 * MB, 1);
    const fs::path d = stale("render-d", 60 * MB, 1);
    const ChildProcess reading("/bin/sleep", {.holdOpen = b / "render.bin"});
    const ChildProcess working("/bin/sleep", {.workIn = c});
    EXPECT_EQ(offered(), (std::vector<fs::path>{a, d}));

    // A process that writes there through a bind mount (a container's view of the folder)
    // names another path; what it holds is the same file.
    const testfs::ScopedBindMount view(d, systemTemp / "view");
    if (!view.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    const ChildProcess throughView("/bin/sleep", {.holdOpen = systemTemp / "view" / "render.bin", .writing = true});
    EXPECT_EQ(offered(), std::vector<fs::path>{});  // a alone is under 100 MB
}

TEST_F(TempFolders, WithoutAReadableProcessTableNothingIsOffered) {
    stale("render-a", 120 * MB, 1);
    ASSERT_FALSE(offered().empty());
    fs::remove(w.sys("/proc"));
    EXPECT_EQ(offered(), std::vector<fs::path>{});
    testfs::makeDir(w.sys("/proc/1"));  // a table without this process is no table
    EXPECT_EQ(offered(), std::vector<fs::path>{});
}

TEST_F(TempFolders, ATemporaryFolderInsideTheHomeOffersNothing) {
    // TMPDIR pointed into the home: its old large folders are the user's documents.
    const fs::path documents = testfs::makeDir(w.home / "Documents");
    const testfs::ScopedEnv inside("TMPDIR", documents.string());
    stale("Tez", 120 * MB, 30, documents);
    stale("Fotoğraflar", 120 * MB, 30, documents);
    EXPECT_EQ(offered(), std::vector<fs::path>{});
    const testfs::ScopedEnv home("TMPDIR", w.home.string());
    EXPECT_EQ(offered(), std::vector<fs::path>{});
    // ... and a temporary folder that holds the home is no better.
    const testfs::ScopedEnv above("TMPDIR", w.home.parent_path().string());
    stale("old", 120 * MB, 30, w.home.parent_path());
    EXPECT_EQ(offered(), std::vector<fs::path>{});
}

// A TMPDIR pointed at a data folder (a data disk, a backup folder) is no temporary folder: its
// old large folders are somebody's data, and the category reads nothing there. A link is
// judged by where it leads, whatever its own name; a folder named tmp that is one of the
// user's base folders, or lies in one, is theirs. Each row is the TMPDIR the process was given
// and whether its old folders are offered.
TEST_F(TempFolders, ATemporarySettingOnADataFolderOffersNothing) {
    const fs::path disk = systemTemp / "disk";
    if (SystemPaths::isMadeForTemporaryFiles(testfs::makeDir(disk / "backup")))
        GTEST_SKIP() << "the fixture itself lies on a tmpfs";
    testfs::makeDir(disk / "Arsiv");
    testfs::makeDir(disk / "tmpfiles");
    testfs::makeDir(disk / "Temp");
    testfs::makeDir(disk / "code/tmp");
    fs::create_directory_symlink(disk / "Arsiv", disk / "tmp");      // named tmp, leads to a data folder
    fs::create_directory_symlink(disk / "Arsiv", disk / ".TMP");
    fs::create_directory_symlink(disk / "Temp", disk / "scratch");   // named otherwise, leads to a temporary one
    config.bases = {disk / "code"};
    struct Case {
        fs::path tmpdir;
        bool offered;
    };
    const Case cases[] = {
        {disk / "backup", false}, {disk / "Arsiv", false},   {disk / "tmpfiles", false}, {disk / "tmp", false},
        {disk / ".TMP", false},   {disk / "code/tmp", false}, {disk / "Temp", true},
        {disk / "scratch", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir.string());
        const testfs::ScopedEnv pointed("TMPDIR", c.tmpdir.string());
        const fs::path a = stale("2019-tez", 120 * MB, 30, c.tmpdir);
        EXPECT_EQ(offered(), c.offered ? std::vector<fs::path>{a} : std::vector<fs::path>{});
        fs::remove_all(a);
    }
}

TEST_F(Video, CapCutCache) {
    const fs::path cache = w.home / "Movies/CapCut/User Data/Cache";
    // Just under the limit, with room for the extent blocks a file system may add to a large
    // file written while the disk is busy (they count in its allocation).
    allocatedFile(cache / "a", 48826 * 4096);  // 199 991 296
    auto items = w.scanner.scanVideoProduction(config).items;
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const ScanItem& i) { return i.title == "CapCut önbelleği"; }));
    allocatedFile(cache / "b", 3 * 4096);
    items = w.scanner.scanVideoProduction(config).items;
    const auto it = std::find_if(items.begin(), items.end(), [](const ScanItem& i) { return i.title == "CapCut önbelleği"; });
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->paths.size(), 2u);
    EXPECT_EQ(it->safety, Safety::safe);
    EXPECT_TRUE(it->selected);
}
