// The built `orbelle` executable run as a user would run it, with its own fake home,
// temporary folder, XDG folders and stored-values file: exit status, standard output byte for
// byte where the machine cannot change it, silence on standard error, and what is left on disk.
#include "engine/AppSettings.h"
#include "engine/Scanner.h"
#include "platform/Defaults.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include "FakeNotificationServer.h"
#include "PrivateSessionBus.h"
#include "QtTestApp.h"
#include "TestFs.h"
#include "TestGit.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CliRun {
    ProcessResult process;
    std::string err;
    std::vector<std::string> lines;
};

// Every entry below `root` with its size, to tell "untouched" from "changed".
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto size = it->is_regular_file(ec) ? std::to_string(it->file_size(ec)) : "d";
        out.push_back(fs::relative(it->path(), root, ec).string() + " " + size);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Machine {
    testfs::TempDir dir{"cli"};
    fs::path home = testfs::makeDir(dir / "home");
    fs::path tmp = testfs::makeDir(dir / "tmp");

    fs::path cwd = dir.path();  // where the program starts
    std::vector<std::pair<std::string, std::string>> environment;  // more variables

    CliRun run(const std::vector<std::string>& args, const fs::path& tmpdir) const {
        const fs::path errFile = dir / "stderr";
        std::vector<std::string> shArgs{"-c", "d=$1; f=$2; shift 2; cd \"$d\" && exec \"$@\" 2>\"$f\"", "sh",
                                        cwd.string(), errFile.string(), ORBELLE_BINARY};
        shArgs.insert(shArgs.end(), args.begin(), args.end());
        ProcessOptions options;
        options.environment = {{"HOME", home.string()},
                               {"TMPDIR", tmpdir.string()},
                               {"XDG_CONFIG_HOME", (dir / "config").string()},
                               {"XDG_DATA_HOME", (dir / "data").string()},
                               {"XDG_CACHE_HOME", (dir / "cache").string()},
                               {"ORBELLE_DEFAULTS", (dir / "defaults.json").string()}};
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        CliRun r{Process::run("/bin/sh", shArgs, 600, options), {}, {}};
        r.err = testfs::readText(errFile);
        r.lines = Text::lines(r.process.output);
        return r;
    }
    CliRun run(const std::vector<std::string>& args) const { return run(args, tmp); }
};

// A delivered video project: its "_yedek" backup is suggested, safe and preselected.
void videoProject(const fs::path& home) {
    const fs::path p = home / "Movies/Kanal/bolum-1";
    testfs::writeFile(p / "plan.md", 10);
    testfs::allocatedFile(p / "PAYLAS/final.mp4", 30'000'000);
    testfs::allocatedFile(p / "_yedek/eski.mp4", 60'000'000);
    testfs::allocatedFile(p / "ham/C001.mov", 60'000'000);
    testfs::setTreeAgeDays(p, 10);
}

TEST(OrbelleProcess, WithoutTheExactReportSwitchTheWindowedApplicationRunsUntilTerminated) {
    Machine m;
    const fs::path runtime = testfs::makeDir(m.dir / "run");
    fs::permissions(runtime, fs::perms::owner_all);
    // With nothing, and with the windows a relaunch asks to reopen.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--ana-pencere", "--ayarlar=1"}}) {
        SCOPED_TRACE(args.empty() ? "" : args.front());
        // SIGTERM only once the application is up (its single-instance socket exists, its
        // signal handling is installed right after), however slow its start on a loaded
        // machine; a signal that comes before would end it by the default action. The lock
        // file appears before the socket, so waiting for any entry let the signal come early.
        std::vector<std::string> shArgs{
            "-c",
            "\"$@\" 2>/dev/null & pid=$!; i=0; "
            "while [ -z \"$(find \"$XDG_RUNTIME_DIR\" -type s)\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
            "sleep 0.5; kill -TERM $pid; wait $pid; echo \"exit=$?\"",
            "sh", ORBELLE_BINARY};
        shArgs.insert(shArgs.end(), args.begin(), args.end());
        ProcessOptions options;
        options.environment = {{"HOME", m.home.string()},
                               {"TMPDIR", m.tmp.string()},
                               {"XDG_CONFIG_HOME", (m.dir / "config").string()},
                               {"XDG_DATA_HOME", (m.dir / "data").string()},
                               {"XDG_CACHE_HOME", (m.dir / "cache").string()},
                               {"XDG_RUNTIME_DIR", runtime.string()},
                               {"ORBELLE_DEFAULTS", (m.dir / "defaults.json").string()},
                               {"QT_QPA_PLATFORM", "offscreen"}};
        // The application runs until the SIGTERM, which it takes as a quit.
        const ProcessResult r = Process::run("/bin/sh", shArgs, 60, options);
        EXPECT_FALSE(r.timedOut);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.output, "exit=0\n");
        // Its single-instance lock and socket went with it.
        EXPECT_EQ(listing(runtime), std::vector<std::string>{});
    }
}

// Qt aborted (status 134, its own messages) on "--help" or any argument it did not know when
// no display was there, a start without a display said nothing a user could act on, and
// "--help" or "--version" answered with the refusal meant for a mistyped argument.
TEST(OrbelleProcess, HelpVersionBadArgumentsAndAMissingDisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool display;
        bool english;
        int status;
        std::string out;  // the first line of standard output, "" for none
        std::string err;  // all of standard error, "" for none
    };
    const std::string refusal = "orbelle: bilinmeyen seçenek “%s” — raporlar için: orbelle --rapor";
    const auto refused = [&](const std::string& arg) {
        std::string line = refusal;
        return line.replace(line.find("%s"), 2, arg) + "\n";
    };
    const std::string noDisplay =
        "orbelle: grafik oturum bulunamadı; pencereli uygulama bir ekran ister — raporlar için: orbelle --rapor\n";
    const std::string version = std::string("orbelle ") + ORBELLE_VERSION;
    const Case cases[] = {
        {"help without a display", {"--help"}, false, false, 0, "Kullanım:", ""},
        {"help with a display", {"--help"}, true, false, 0, "Kullanım:", ""},
        {"short help in English", {"-h"}, false, true, 0, "Usage:", ""},
        {"help after a window option and a stray word", {"--ana-pencere", "x", "-h"}, false, false, 0, "Kullanım:", ""},
        {"help and version: help", {"--version", "--help"}, false, false, 0, "Kullanım:", ""},
        {"version", {"--version"}, false, false, 0, version, ""},
        {"version in English", {"--version"}, true, true, 0, version, ""},
        {"help in capitals", {"--HELP"}, false, false, 2, "", refused("--HELP")},
        {"help with a value", {"--help=1"}, false, false, 2, "", refused("--help=1")},
        {"short version switch", {"-v"}, false, false, 2, "", refused("-v")},
        {"report switch in capitals", {"--RAPOR"}, true, false, 2, "", refused("--RAPOR")},
        {"report switch with a value", {"--rapor=1", "--oztest"}, false, false, 2, "", refused("--rapor=1")},
        {"a file name", {"--ana-pencere", "notlar.txt"}, true, false, 2, "", refused("notlar.txt")},
        {"English", {"--yardim"}, false, true, 2, "", "orbelle: unknown option “--yardim” — for reports: orbelle --rapor\n"},
        {"no display", {}, false, false, 1, "", noDisplay},
        {"no display, reopening windows", {"--ana-pencere", "--ayarlar=2"}, false, false, 1, "", noDisplay},
        {"no display in English", {}, false, true, 1, "",
         "orbelle: no graphical session found; the windowed application needs a display — for reports: orbelle --rapor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const fs::path runtime = testfs::makeDir(m.dir / "run");
        fs::permissions(runtime, fs::perms::owner_all);
        m.environment = {{"XDG_RUNTIME_DIR", runtime.string()}, {"LC_ALL", ""}, {"LC_MESSAGES", ""},
                         {"LANG", c.english ? "en_US.UTF-8" : "tr_TR.UTF-8"}};
        if (c.display) {
            // Only reached when the arguments are refused or answered, which comes first.
            m.environment.emplace_back("QT_QPA_PLATFORM", "offscreen");
        } else {
            m.environment.insert(m.environment.end(), {{"QT_QPA_PLATFORM", "xcb"},
                                                       {"DISPLAY", ""},
                                                       {"WAYLAND_DISPLAY", ""},
                                                       {"XDG_SESSION_TYPE", ""}});
        }
        const CliRun r = m.run(c.args);
        EXPECT_FALSE(r.process.timedOut);
        ASSERT_TRUE(r.process.exited);
        EXPECT_EQ(r.process.exitStatus, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.lines.empty() ? std::string() : r.lines.front(), c.out);
        EXPECT_EQ(listing(runtime), std::vector<std::string>{}) << "nothing of a running instance is left";
    }
}

// The usage names every way to start, one line each, and every report mode the dispatcher
// knows, so a mode added later without its line shows here.
TEST(OrbelleProcess, HelpListsEveryStartAndReportModeOnALineOfItsOwn) {
    Machine m;
    m.environment = {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}, {"DISPLAY", ""}};
    const CliRun r = m.run({"--help"});
    ASSERT_EQ(r.process.exitStatus, 0);
    const std::vector<std::string> starts = {
        "orbelle ", "orbelle --ana-pencere ", "orbelle --ayarlar[=0…3] ", "orbelle --rapor ",
        "orbelle --rapor --temizle-guvenli ", "orbelle --rapor --temizle-video ", "orbelle --rapor --izle ",
        "orbelle --rapor --uygulamalar ", "orbelle --rapor --ek-taramalar ", "orbelle --rapor --hiz ",
        "orbelle --rapor --oztest ", "orbelle --rapor --tam-test ", "orbelle --rapor --ekran FILE.png ",
        "orbelle --rapor --ekran-onay FILE.png ", "orbelle --rapor --ekran-karsilama FOLDER ",
        "orbelle --rapor --ekran-sekmeler FOLDER ", "orbelle --help, -h ", "orbelle --version ",
    };
    ASSERT_EQ(r.lines.size(), starts.size() + 1);
    EXPECT_EQ(r.lines[0], "Usage:");
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i]);
        const std::string& line = r.lines[i + 1];
        EXPECT_EQ(line.rfind("  " + starts[i], 0), 0u) << line;
        EXPECT_EQ(line.find("orbelle", 2 + starts[i].size()), std::string::npos) << "one start a line: " << line;
        EXPECT_GT(line.size(), 2 + starts[i].size() + 10) << "a description follows";
    }
    EXPECT_EQ(r.err, "");
}

TEST(OrbelleProcess, SelfTestPassesAndLeavesNothingBehind) {
    Machine m;
    const CliRun r = m.run({"--oztest", "--rapor"});
    EXPECT_EQ(r.process.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.lines.size(), 23u) << r.process.output;
    EXPECT_EQ(r.lines[0], "== Öz-test (sahte ev dizini)");
    EXPECT_EQ(r.lines[9], "== Koruma kuralları");
    EXPECT_EQ(r.lines[22], "Öz-test: HEPSİ GEÇTİ");
    for (size_t i : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        EXPECT_TRUE(Text::startsWith(r.lines[i], "  ✅ ")) << r.lines[i];
    EXPECT_EQ(listing(m.tmp), std::vector<std::string>{});
    EXPECT_EQ(listing(m.home), std::vector<std::string>{});
}

TEST(OrbelleProcess, SelfTestFailsWhenTheTemporaryFolderIsUnusable) {
    Machine m;
    const fs::path notAFolder = testfs::writeText(m.dir / "tmpfile", "x");
    for (const auto& mode : {"--oztest", "--tam-test"}) {
        const CliRun r = m.run({"--rapor", mode}, notAFolder);
        EXPECT_EQ(r.process.exitStatus, 1) << mode;
        EXPECT_EQ(r.err, "");
        // The folder that could not take the fixture is named, and no rule is reported broken.
        ASSERT_GE(r.lines.size(), 3u);
        EXPECT_TRUE(Text::startsWith(r.lines[1], "  ⚠️  Sahte ev kurulamadı: " + notAFolder.string() + " — "))
            << r.lines[1];
        EXPECT_EQ(r.lines[2], "Öz-test: YAPILAMADI (koruma kuralları denenmedi)");
        EXPECT_EQ(testfs::readText(notAFolder), "x");
    }
}

TEST(OrbelleProcess, FullTestAuditsTheHomeAfterTheSelfTest) {
    Machine m;
    const CliRun r = m.run({"--rapor", "--tam-test"});
    EXPECT_EQ(r.process.exitStatus, 0) << r.process.output;
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.lines.size(), 24u);
    EXPECT_EQ(r.lines[22], "Öz-test: HEPSİ GEÇTİ");
    EXPECT_TRUE(Text::startsWith(r.lines.back(), "Denetim: ")) << r.lines.back();
    EXPECT_TRUE(Text::contains(r.lines.back(), " korumada, 0 ihlal · ")) << r.lines.back();
}

TEST(OrbelleProcess, SafeCleanRemovesOnlySafeSelectedItems) {
    Machine m;
    testfs::allocatedFile(m.home / ".npm/_cacache/content/blob", 25'000'000);
    // A cache folder that is a git repository: the rules lock it.
    testfs::allocatedFile(m.home / ".gradle/caches/blob", 25'000'000);
    testfs::writeText(m.home / ".gradle/caches/.git/HEAD", "ref: refs/heads/main\n");
    videoProject(m.home);
    testfs::writeText(m.home / "Documents/notlar.txt", "önemli");
    auto before = listing(m.home);

    const CliRun r = m.run({"--rapor", "--temizle-guvenli"});
    EXPECT_EQ(r.process.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{"→ [Paket cache'leri] npm 25 MB", "silinen: 1, çöp: 0, açılan: 25 MB"}));
    std::erase_if(before, [](const std::string& e) { return Text::startsWith(e, ".npm/_cacache"); });
    EXPECT_EQ(listing(m.home), before);
    EXPECT_FALSE(fs::exists(m.home / ".npm/_cacache"));
}

TEST(OrbelleProcess, NoRepositoryOnDiskRunsAProgramThroughScanCleanOrSelfTest) {
    if (!testgit::available()) GTEST_SKIP() << "git is not installed";
    Machine m;
    const fs::path marker = m.dir / "ran";
    const std::string command = "touch " + marker.string();
    // An idle project whose ignored outputs git is asked about, in a repository that names a
    // program; the same program in the user's git configuration; and a temporary folder
    // inside such a repository, where the self-test builds its fake home.
    const fs::path p = m.home / "Documents/proj";
    testfs::writeText(p / "package.json", "{}");
    testfs::setAgeDays(testfs::writeText(p / "index.ts", "x"), 100.5);
    testgit::initAndCommit(p, "node_modules/\nbuild/\n");
    testfs::allocatedFile(p / "build/out.bin", 60'000'000);
    testfs::allocatedFile(p / "node_modules/lib/a.js", 40'000'000);
    testgit::git(p, {"config", "core.fsmonitor", command});
    testfs::writeText(m.home / ".gitconfig", "[core]\n\tfsmonitor = " + command + "\n");
    const fs::path tmpRepo = testfs::makeDir(m.dir / "tmp-repo");
    testfs::writeText(tmpRepo / "README", "x");
    testgit::initAndCommit(tmpRepo, "tmp/\n");
    testgit::git(tmpRepo, {"config", "core.fsmonitor", command});
    const fs::path tmp = testfs::makeDir(tmpRepo / "tmp");

    // Build outputs wait while a compiler runs anywhere on the machine (as other builds do
    // here while the tests run); then only the rest can be checked.
    bool buildSeen = Scanner::isBuildRunning();
    for (const char* mode : {"--oztest", "--ek-taramalar", "--temizle-guvenli"}) {
        const CliRun r = m.run({"--rapor", mode}, tmp);
        EXPECT_EQ(r.process.exitStatus, 0) << mode << "\n" << r.process.output;
        EXPECT_FALSE(fs::exists(marker)) << mode;
        buildSeen = buildSeen || Scanner::isBuildRunning();
    }
    // Git did answer: the ignored outputs were cleaned, the source stayed.
    if (!buildSeen) {
        EXPECT_FALSE(fs::exists(p / "build"));
    }
    EXPECT_FALSE(fs::exists(p / "node_modules"));
    EXPECT_TRUE(fs::exists(p / "index.ts"));
}

TEST(OrbelleProcess, CleansKeepWhatTheSettingsProtect) {
    Machine m;
    testfs::allocatedFile(m.home / ".npm/_cacache/content/blob", 25'000'000);
    videoProject(m.home);
    {
        AppSettings settings(Defaults(m.dir / "defaults.json"), m.home);
        settings.setProtectedPaths({"~/.npm/_cacache", (m.home / "Movies/Kanal/bolum-1/_yedek").string()});
    }
    const std::string storedBefore = testfs::readText(m.dir / "defaults.json");
    const auto before = listing(m.home);
    for (const char* mode : {"--temizle-guvenli", "--temizle-video"}) {
        const CliRun r = m.run({"--rapor", mode});
        EXPECT_EQ(r.process.exitStatus, 0) << mode;
        EXPECT_EQ(r.err, "") << mode;
        EXPECT_EQ(r.lines, std::vector<std::string>{"silinen: 0, çöp: 0, açılan: Sıfır KB"}) << mode;
    }
    EXPECT_EQ(listing(m.home), before);
    EXPECT_EQ(testfs::readText(m.dir / "defaults.json"), storedBefore);  // read, never written
}

TEST(OrbelleProcess, VideoCleanRemovesTheDeliveredProjectsBackup) {
    Machine m;
    videoProject(m.home);
    auto before = listing(m.home);

    const CliRun r = m.run({"--rapor", "--temizle-video"});
    EXPECT_EQ(r.process.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.lines.size(), 2u) << r.process.output;
    EXPECT_TRUE(Text::startsWith(r.lines[0], "→ ")) << r.lines[0];
    EXPECT_TRUE(Text::endsWith(r.lines[0], " 60 MB")) << r.lines[0];
    EXPECT_EQ(r.lines[1], "silinen: 1, çöp: 0, açılan: 60 MB");
    std::erase_if(before, [](const std::string& e) { return Text::contains(e, "_yedek"); });
    EXPECT_EQ(listing(m.home), before);
}

TEST(OrbelleProcess, DefaultReportSectionsComeInTheirOwnOrder) {
    Machine m;
    const CliRun r = m.run({"--rapor", "--xray", "--video"});
    EXPECT_EQ(r.process.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.lines.size(), 5u) << r.process.output;
    EXPECT_EQ(r.lines[0], "== Video üretim artıkları  (proje referansı: 0 dosya)");
    EXPECT_TRUE(Text::startsWith(r.lines[1], "   toplam: Sıfır KB, seçili: Sıfır KB, süre: ")) << r.lines[1];
    EXPECT_TRUE(Text::startsWith(r.lines[2], "== Disk röntgeni (")) << r.lines[2];
    for (const auto& l : r.lines) EXPECT_NE(l, "== Docker");
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "-- sistem"), r.lines.end());
}

TEST(OrbelleProcess, ExtraCategoriesTimingAndWatchReports) {
    Machine m;
    testfs::allocatedFile(m.home / ".npm/_cacache/content/blob", 25'000'000);

    const CliRun extra = m.run({"--rapor", "--ek-taramalar"});
    EXPECT_EQ(extra.process.exitStatus, 0);
    EXPECT_EQ(extra.err, "");
    ASSERT_EQ(extra.lines.size(), 3u) << extra.process.output;
    EXPECT_EQ(extra.lines[0], "== Paket cache'leri: 25 MB (seçili 25 MB)");
    EXPECT_EQ(extra.lines[1], "  ☑︎ 🟢 25 MB     npm — ~/.npm/_cacache");
    EXPECT_TRUE(Text::startsWith(extra.lines[2], "süre: ") && Text::endsWith(extra.lines[2], " sn")) << extra.lines[2];

    const CliRun timing = m.run({"--rapor", "--oztest", "--hiz"});
    EXPECT_EQ(timing.process.exitStatus, 0);
    EXPECT_EQ(timing.err, "");
    ASSERT_GE(timing.lines.size(), 2u);
    for (size_t i = 0; i + 1 < timing.lines.size(); ++i)
        EXPECT_TRUE(Text::startsWith(timing.lines[i], "  ")) << timing.lines[i];
    EXPECT_TRUE(Text::startsWith(timing.lines.back(), "kategoriler: ")) << timing.lines.back();
    EXPECT_TRUE(Text::contains(timing.lines.back(), " sn (1 kategori) · röntgen: ")) << timing.lines.back();

    const CliRun watch = m.run({"--rapor", "--izle"});
    EXPECT_EQ(watch.process.exitStatus, 0);
    EXPECT_EQ(watch.err, "");
    ASSERT_GE(watch.lines.size(), 1u);
    EXPECT_LE(watch.lines.size(), 13u);
    EXPECT_TRUE(Text::startsWith(watch.lines[0], "toplam şimdi: ")) << watch.lines[0];
    EXPECT_TRUE(fs::exists(m.home / ".npm/_cacache/content/blob"));
}

// The screenshot switches as a user runs them: "--ekran" prints the path exactly as given
// once written, every failure is silent, standard error stays empty (Qt's own messages
// included), and the stored values, the autostart folder and the notification server are
// left alone.
TEST(OrbelleProcess, ScreenshotSwitchesWriteImagesAndNothingElse) {
    QtTestApp::ensure();
    PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not be started";
    FakeNotificationServer server(bus.address(), {QStringLiteral("body")});
    ASSERT_TRUE(server.registered());
    Machine m;
    m.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString()}, {"QT_QPA_PLATFORM", "xcb"}};
    testfs::allocatedFile(m.home / ".npm/_cacache/content/blob", 25'000'000);
    testfs::writeText(m.dir / "defaults.json", R"({"OrbelleAppearance": "dark"})");
    testfs::makeDir(m.dir / "config");
    testfs::makeDir(m.dir / "rel");
    testfs::makeDir(m.dir / "hosgeldin");

    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::vector<std::pair<std::string, QSize>> files;  // relative to the start folder
    };
    const Case cases[] = {
        {{"--rapor", "--ekran", "rel/x.png"}, "yazıldı: rel/x.png\n", {}},
        {{"--rapor", "--ekran-onay", "rel/onay.png"}, "", {{"rel/onay.png", QSize(930, 960)}}},
        {{"--rapor", "--ekran-karsilama", "hosgeldin"},
         "",
         {{"hosgeldin/karsilama0.png", QSize(840, 780)},
          {"hosgeldin/karsilama1.png", QSize(840, 780)},
          {"hosgeldin/karsilama2.png", QSize(840, 780)}}},
        {{"--rapor", "--ekran", "yok/x.png"}, "", {}},
        {{"--rapor", "--ekran-onay", "yok/onay.png"}, "", {}},
        {{"--rapor", "--ekran-karsilama", "yok"}, "", {}},
    };
    for (const Case& c : cases) {
        const CliRun r = m.run(c.args);
        EXPECT_EQ(r.process.exitStatus, 0) << c.args[2];
        EXPECT_EQ(r.process.output, c.output) << c.args[2];
        EXPECT_EQ(r.err, "") << c.args[2];
        for (const auto& [file, size] : c.files)
            EXPECT_EQ(QImage(QString::fromStdString((m.dir / file).string())).size(), size) << file;
    }
    const QImage xray(QString::fromStdString((m.dir / "rel/x.png").string()));
    EXPECT_EQ(xray.width(), 1140);
    EXPECT_FALSE(fs::exists(m.dir / "yok"));
    EXPECT_EQ(testfs::readText(m.dir / "defaults.json"), R"({"OrbelleAppearance": "dark"})");
    EXPECT_EQ(listing(m.dir / "config"), std::vector<std::string>{});
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.notifications().isEmpty());
    EXPECT_EQ(listing(m.home), (std::vector<std::string>{".npm d", ".npm/_cacache d", ".npm/_cacache/content d",
                                                         ".npm/_cacache/content/blob 25000000"}));
}

}  // namespace
