/*
 * Each test builds a small home and system root on disk, runs the system junk scan on it and
 * checks which items come back, with their paths, texts and safety. The fixture links the real
 * process table into the fake root, so caches can be tied to processes the tests start themselves.
 * File sizes sit just above or below the scan's limits, and many tests place an accepted entry
 * beside rejected ones, so a wrong rule changes an exact list. Everything must be on disk, and
 * every child process running, before the scan is called. Two plain tests check day counting and
 * the matching of executable paths to cache names without the fixture.
 */
#include "ChildProcess.h"
#include "ScannerWorld.h"

#include "engine/CacheUsers.h"
#include "platform/ReferenceDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;
using testfs::allocatedFile;

namespace {

// Decimal megabytes, while disk use comes in blocks: 24 * MB takes 5860 blocks of 4096 bytes, or
// 24 002 560 bytes. Test sizes therefore keep some distance from a limit.
constexpr std::uint64_t MB = 1'000'000;

// The fake root reads the real process table.
struct Junk : ::testing::Test {
    // Must stay the first member: lib and trashFiles below are built from its home.
    ScannerWorld w;
    // Declared after the world, so the processes are destroyed before it. Tests whose child must
    // outlive a helper function keep it here.
    std::vector<ChildProcess> children;
    void SetUp() override { fs::create_directory_symlink("/proc", w.sys("/proc")); }
    fs::path lib = w.home / "Library";
    fs::path trashFiles = w.home / ".local/share/Trash/files";

    // Returns the items by value, and findItem returns a pointer into the vector it is given. A
    // test that reads an item must store the result first; passing scan() straight to findItem is
    // good only for a null check in the same expression.
    std::vector<ScanItem> scan() { return w.scanner.scanSystemJunk().items; }
    // Sizes are allocated bytes: round up to whole blocks the way the file system does.
    static std::uint64_t blocks(std::uint64_t bytes) { return (bytes + 4095) / 4096 * 4096; }
};

}  // namespace

TEST(DaysAgo, TruncatesAndNeverGoesNegative) {
    using namespace std::chrono;
    // Taken once, before the calls. The hour of distance from a full day absorbs the time that
    // passes: 47 h is 1.96 days and gives 1, 49 h is 2.04 and gives 2. A time 100 h ahead gives 0,
    // not -4.
    const auto now = system_clock::now();
    EXPECT_EQ(Scanner::daysAgo(now - hours(47)), 1);
    EXPECT_EQ(Scanner::daysAgo(now - hours(49)), 2);
    EXPECT_EQ(Scanner::daysAgo(now + hours(100)), 0);
}

TEST_F(Junk, TrashLimitCountsHiddenEntriesAndTakesTheirInfoRecords) {
    allocatedFile(trashFiles / "a", 4096 * 1200);
    allocatedFile(trashFiles / ".hidden", 4096 * 1200);
    testfs::writeText(w.home / ".local/share/Trash/info/a.trashinfo", "[Trash Info]\nPath=/x\n");
    EXPECT_EQ(findItem(scan(), "Çöp Kutusu"), nullptr);  // 9 830 400 + a little: under 10 000 000

    // Adds 409 600 bytes: 10 240 000 in all, past the limit.
    allocatedFile(trashFiles / "b", 4096 * 100);
    const auto items = scan();
    const ScanItem* trash = findItem(items, "Çöp Kutusu");
    ASSERT_NE(trash, nullptr);
    // Counts a, .hidden and b. The info record is among the paths to delete but is not counted as
    // an entry.
    EXPECT_EQ(trash->subtitle, "3 öğe");
    EXPECT_EQ(trash->safety, Safety::confirm);
    EXPECT_FALSE(trash->selected);
    EXPECT_EQ(trash->policy, DeletePolicy::permanent);
    EXPECT_NE(std::find(trash->paths.begin(), trash->paths.end(), w.home / ".local/share/Trash/info/a.trashinfo"),
              trash->paths.end());
}

TEST_F(Junk, ApplicationCacheRules) {
    const fs::path caches = lib / "Caches";
    allocatedFile(caches / "Homebrew/x", 30 * MB);       // kept by exact name
    // Needs a file system that tells letter case apart; otherwise this and the folder above would
    // be one.
    allocatedFile(caches / "homebrew/x", 30 * MB);       // other letter case: offered
    allocatedFile(caches / "CloudKit/x", 30 * MB);       // kept by lower-cased name
    allocatedFile(caches / "com.apple.Music/x", 30 * MB);
    allocatedFile(caches / ".hidden/x", 30 * MB);
    allocatedFile(caches / "tiny/x", 19 * MB);           // under 20 MB
    allocatedFile(caches / "com.acme.editor/x", 25 * MB);
    allocatedFile(caches / "com.acme.editor.ShipIt/x", 25 * MB);
    allocatedFile(caches / "com.acme.editor.small/x", 5 * MB);  // skipped folder under 20 MB is not counted
    allocatedFile(caches / "com.acme.editorx/x", 40 * MB);
    // The identifier matches whatever its letter case, and also as a prefix that ends at a dot:
    // com.acme.editor and com.acme.editor.ShipIt are skipped, while com.acme.editorx is another
    // application and stays.
    RunningApps::ScopedOverride running({RunningApp{"com.acme.Editor", "Editor"}});

    const ScanItem* item = nullptr;
    const auto items = scan();
    item = findItem(items, "Uygulama önbellekleri");
    ASSERT_NE(item, nullptr);
    // An assertion, not an expectation, because the next lines index into the paths.
    ASSERT_EQ(item->paths.size(), 2u);
    EXPECT_EQ(item->paths[0], caches / "com.acme.editorx");  // largest first
    EXPECT_EQ(item->paths[1], caches / "homebrew");
    EXPECT_EQ(item->subtitle, "2 uygulama · com.acme.editorx, homebrew…");
    // The number counts skipped cache folders of at least 20 MB, not processes: one running
    // application accounts for both here.
    EXPECT_EQ(item->note, "Uygulamalar ihtiyaç duyunca yeniden oluşturur. Şu an açık olan 2 uygulamanın önbelleği atlandı.");
    EXPECT_TRUE(item->selected);
    EXPECT_EQ(item->safety, Safety::safe);
}

// ~/.cache holds a Linux home's application caches, beside the folders other categories offer
// themselves (package caches, downloaded models) and our own, which must never be cleaned
// twice or from under their category.
TEST_F(Junk, TheUsersCacheFolderHoldsApplicationCachesButNotOtherCategoriesFolders) {
    const fs::path cache = w.home / ".cache";
    allocatedFile(cache / "appcache/x", 30 * MB);
    allocatedFile(cache / "thumbnails/x", 25 * MB);
    allocatedFile(cache / "yarn/v6/x", 30 * MB);                        // a package cache
    allocatedFile(cache / "huggingface/hub/models--a--b/x", 30 * MB);  // downloaded models
    allocatedFile(cache / "torch/hub/checkpoints/x", 30 * MB);
    allocatedFile(cache / "puppeteer/chrome/x", 30 * MB);
    allocatedFile(cache / "orbelle/x", 30 * MB);
    allocatedFile(cache / ".hidden/x", 30 * MB);
    allocatedFile(cache / "small/x", 19 * MB);
    const auto items = scan();
    const ScanItem* item = findItem(items, "Uygulama önbellekleri");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->paths, (std::vector<fs::path>{cache / "appcache", cache / "thumbnails"}));
    EXPECT_EQ(item->subtitle, "2 uygulama · appcache, thumbnails…");
    // No sentence about skipped caches: folders left to other categories are not reported as
    // belonging to open applications.
    EXPECT_EQ(item->note, "Uygulamalar ihtiyaç duyunca yeniden oluşturur.");
}

// A cache whose application runs is skipped however the application shows itself: by its
// kernel name, by its executable's name (any case; the kernel keeps only 15 characters), or
// only by a file it holds open below the cache.
TEST_F(Junk, CachesOfRunningProcessesAreSkippedByNameOrOpenFile) {
    const fs::path cache = w.home / ".cache";
    allocatedFile(cache / "JunkTestComm/x", 30 * MB);
    allocatedFile(cache / "Orbelle-Junk-Test-Runner/x", 30 * MB);
    // Nothing in the name of the process below points to this folder; only the file it holds open,
    // two levels down, does.
    allocatedFile(cache / "held/sub/x", 30 * MB);
    allocatedFile(cache / "idle-one/x", 31 * MB);
    allocatedFile(cache / "idle-two/x", 30 * MB);
    // At 24 characters the name is too long for the kernel, which keeps "orbelle-junk-te". The
    // match has to come from the executable's file name.
    const fs::path runner = w.dir / "orbelle-junk-test-runner";
    // A copy, so that the running process has an executable with this name.
    fs::copy_file("/bin/sleep", runner);
    // Twelve characters, so the kernel keeps the name whole; it differs from the folder's name
    // only in letter case.
    const ChildProcess byComm = ChildProcess::named("junktestcomm");
    const ChildProcess byExe(runner);
    const ChildProcess byOpenFile("/bin/sleep", {.holdOpen = cache / "held/sub/x"});
    // The three children are locals of the test and still exist here, which the skipping depends
    // on.
    const auto items = scan();
    const ScanItem* item = findItem(items, "Uygulama önbellekleri");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->paths, (std::vector<fs::path>{cache / "idle-one", cache / "idle-two"}));
    EXPECT_EQ(item->note, "Uygulamalar ihtiyaç duyunca yeniden oluşturur. Şu an açık olan 3 uygulamanın önbelleği atlandı.");
}

// An entry of the cache folder is an application cache only when it is one: a checkout kept
// there at any depth (an AUR helper's package sources with an uncommitted edit, a mirror) is
// source, the cache of an application that runs is skipped also when only the executable's
// path names it (/opt/google/chrome/chrome uses google-chrome), and without a readable process
// table nothing can be shown idle, so nothing is offered.
TEST_F(Junk, OnlyIdleCachesHoldingNoRepositoryAreOffered) {
    const fs::path cache = w.home / ".cache";
    struct Case {
        const char* name;
        // Adds the row's own folders and processes to a home that already holds the two idle
        // caches.
        std::function<void(Junk&)> build;
        bool offered;  // the idle caches beside it
        // The number expected in the note; 0 means the note has no such sentence. Both repository
        // rows expect 0: a folder left out for holding a repository is not counted as in use.
        int skipped;
    };
    const Case cases[] = {
        {"a clone deep below",
         [&](Junk&) {
             allocatedFile(cache / "paru/clone/yay/src/main.go", 30 * MB);
             testfs::writeText(cache / "paru/clone/yay/.git/HEAD", "ref: refs/heads/master\n");
         },
         true, 0},
        {"a bare repository below",
         [&](Junk&) {
             // A bare repository has no .git folder; here HEAD, objects and refs lie directly in
             // tool.git.
             allocatedFile(cache / "mirrors/repos/tool.git/objects/pack/p.pack", 30 * MB);
             testfs::writeText(cache / "mirrors/repos/tool.git/HEAD", "ref: refs/heads/main\n");
             testfs::makeDir(cache / "mirrors/repos/tool.git/refs");
         },
         true, 0},
        {"an application named by its executable's path",
         [&](Junk& j) {
             allocatedFile(cache / "orbelle-junk-browser/Cache/data_1", 30 * MB);
             // No single component is called orbelle-junk-browser. The name comes from joining the
             // neighbours orbelle and junk-browser with a hyphen.
             const fs::path exe = j.w.dir / "opt/orbelle/junk-browser/junk-browser";
             fs::create_directories(exe.parent_path());
             fs::copy_file("/bin/sleep", exe);
             // Kept in the fixture because a local would be destroyed when this function returns,
             // before the scan.
             j.children.emplace_back(exe);
             // A failure here leaves only this function; the loop still goes on to scan.
             ASSERT_GT(j.children.back().pid(), 0);
         },
         true, 1},
        {"no process table",
         [&](Junk& j) {
             // Removes the link, not what it leads to. It has to go first, or the next line would
             // create its folder through it in the real process table.
             fs::remove(j.w.sys("/proc"));
             testfs::makeDir(j.w.sys("/proc/1"));  // a table without this process is no table
         },
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache);
        // The last row leaves a real folder here and the others a link. Either must go, as
        // creating the link fails on an existing name. A link is removed without being followed.
        fs::remove_all(w.sys("/proc"));
        fs::create_directory_symlink("/proc", w.sys("/proc"));
        // Drops the previous row's process, so that it cannot count as a user of this row's
        // caches.
        children.clear();
        // The extra megabyte fixes the order of the two, since paths are listed largest first.
        allocatedFile(cache / "idle-one/x", 31 * MB);
        allocatedFile(cache / "idle-two/x", 30 * MB);
        c.build(*this);
        const auto items = scan();
        const ScanItem* item = findItem(items, "Uygulama önbellekleri");
        if (!c.offered) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->paths, (std::vector<fs::path>{cache / "idle-one", cache / "idle-two"}));
        EXPECT_EQ(item->note, c.skipped == 0 ? "Uygulamalar ihtiyaç duyunca yeniden oluşturur."
                                             : "Uygulamalar ihtiyaç duyunca yeniden oluşturur. Şu an açık olan " +
                                                   std::to_string(c.skipped) + " uygulamanın önbelleği atlandı.");
    }
}

// The executable's path names a cache by one component or by neighbouring ones joined.
TEST(CacheUsers, AnExecutablesPathNamesItsCache) {
    struct Case {
        const char* exe;
        const char* cache;
        // Whether the path is expected to name the cache. A shared beginning is not enough:
        // google-chrome does not stand for google-chrome-beta, nor chrome for chromium.
        bool names;
    };
    const Case cases[] = {
        {"/opt/google/chrome/chrome", "google-chrome", true},
        {"/opt/google/chrome/chrome", "chrome", true},
        {"/usr/lib/jetbrains_toolbox/bin/toolbox", "jetbrains_toolbox", true},
        {"/opt/vivaldi/vivaldi-bin", "vivaldi", true},
        {"/opt/google/chrome/chrome", "google-chrome-beta", false},
        {"/opt/google/chrome/chrome", "chromium", false},
        {"/usr/bin/code", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CacheUsers::pathNames(c.exe, c.cache), c.names) << c.exe << " " << c.cache;
}

TEST_F(Junk, CachesUnderTheTotalLimitGiveNoItem) {
    // Each folder passes the 20 MB limit for a single cache, but together they take about 48 MB,
    // too little for an item. The 55 MB in the ~/.cache test is enough.
    allocatedFile(lib / "Caches/one/x", 24 * MB);
    allocatedFile(lib / "Caches/two/x", 24 * MB);
    EXPECT_EQ(findItem(scan(), "Uygulama önbellekleri"), nullptr);
}

TEST_F(Junk, OldLogsAndDiagnosticReports) {
    const fs::path logs = lib / "Logs";
    // Ten seconds past three days; the next file is a minute short of them.
    testfs::setAgeDays(allocatedFile(logs / "old.log", 15 * MB), 3.0 + 10.0 / 86400);
    testfs::setAgeDays(allocatedFile(logs / "new.log", 15 * MB), 3.0 - 60.0 / 86400);  // not yet old
    testfs::setAgeDays(allocatedFile(logs / "DiagnosticReports/crash.ips", 10 * MB), 5);
    testfs::setAgeDays(testfs::makeDir(logs / "emptyfolder"), 10);
    // Set after the report is written, as creating a file renews its folder's date. Even at ten
    // days old the folder is not offered itself, only the report inside.
    testfs::setAgeDays(logs / "DiagnosticReports", 10);
    const auto items = scan();
    const ScanItem* item = findItem(items, "Eski loglar ve çökme raporları");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->paths, (std::vector<fs::path>{logs / "old.log", logs / "DiagnosticReports/crash.ips"}));
    EXPECT_EQ(item->subtitle, "3 günden eski · 2 öğe");
}

TEST_F(Junk, DeviceBackups) {
    const fs::path backups = lib / "Application Support/MobileSync/Backup";
    // Has no Info.plist, so neither device name nor date can be read.
    allocatedFile(backups / "nolist/data", 150 * MB);
    const double now = ReferenceDate::now();
    // The half days keep the whole-day count steady while the test runs: 180.5 counts as 180 and
    // 181.5 as 181, one on each side of the safety limit. One list is written as XML and the other
    // as binary, so both formats are read.
    for (const auto& [name, days] : {std::pair{"d180", 180.5}, std::pair{"d181", 181.5}}) {
        allocatedFile(backups / name / "data", 120 * MB);
        writePlist(backups / name / "Info.plist", {{"Device Name", std::string("Phone ") + name}, {"Product Type", "iPhone15,2"}},
                   /*binary=*/std::string(name) == "d181", now - days * 86400, "Last Backup Date");
    }
    // Too small to be offered; the count of three at the end relies on it.
    allocatedFile(backups / "small/data", 90 * MB);
    const auto items = scan();
    const ScanItem* unknown = findItem(items, "Bilinmeyen cihaz yedeği");
    ASSERT_NE(unknown, nullptr);
    // The device type before the dot is empty because there was no list to read it from.
    EXPECT_EQ(unknown->subtitle, " · tarih yok");
    EXPECT_EQ(unknown->safety, Safety::danger);
    EXPECT_EQ(unknown->policy, DeletePolicy::trash);
    const ScanItem* d180 = findItem(items, "Phone d180 yedeği");
    const ScanItem* d181 = findItem(items, "Phone d181 yedeği");
    ASSERT_NE(d180, nullptr);
    ASSERT_NE(d181, nullptr);
    EXPECT_EQ(d180->safety, Safety::danger);
    EXPECT_EQ(d181->safety, Safety::confirm);
    EXPECT_EQ(d181->subtitle, "iPhone15,2 · 181 gün önce alındı");
    EXPECT_FALSE(d181->selected);
    EXPECT_EQ(items.size(), 3u);
}

TEST_F(Junk, FixedFoldersInstallersAndMail) {
    allocatedFile(lib / "iTunes/iPhone Software Updates/u.ipsw", 100 * MB);
    // At 90 MB this folder gives no item of its own, so the shared title must appear exactly once.
    allocatedFile(lib / "iTunes/iPad Software Updates/u.ipsw", 90 * MB);
    allocatedFile(lib / "Developer/Xcode/iOS Device Logs/l", 60 * MB);
    // A single block is enough: installers are picked by name, not by size.
    allocatedFile(w.sys("/Applications") / "Install macOS Sonoma.app/Contents/x", 4096);
    allocatedFile(w.sys("/Applications") / "Other.app/Contents/x", 4096);
    const fs::path mail = lib / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    allocatedFile(mail / "a.pdf", 30 * MB);
    allocatedFile(mail / ".b", 30 * MB);

    auto items = scan();
    const ScanItem* updates = findItem(items, "iOS güncelleme dosyaları");
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->subtitle, "~/Library/iTunes/iPhone Software Updates");
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](auto& i) { return i.title == "iOS güncelleme dosyaları"; }), 1);
    const ScanItem* device = findItem(items, "Xcode cihaz logları");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->subtitle, "~/Library/Developer/Xcode/iOS Device Logs");
    const ScanItem* installer = findItem(items, "Install macOS Sonoma");
    ASSERT_NE(installer, nullptr);
    // The path as the user knows it, without the fake root in front.
    EXPECT_EQ(installer->subtitle, "/Applications");
    EXPECT_EQ(installer->policy, DeletePolicy::trash);
    EXPECT_FALSE(installer->selected);
    EXPECT_EQ(findItem(items, "Other"), nullptr);
    const ScanItem* attachments = findItem(items, "Mail'de açılan ekler");
    ASSERT_NE(attachments, nullptr);
    EXPECT_EQ(attachments->paths.size(), 2u);

    // Nothing on disk changes; the running application alone makes the item disappear.
    RunningApps::ScopedOverride mailRuns({RunningApp{"com.apple.mail", "Mail"}});
    EXPECT_EQ(findItem(scan(), "Mail'de açılan ekler"), nullptr);
}

// Both take the same space on disk, so sorting by size cannot separate them and the Trash must
// stay ahead of the caches.
TEST_F(Junk, EqualSizesKeepSourceOrder) {
    allocatedFile(trashFiles / "t", 60 * MB);
    allocatedFile(lib / "Caches/c/x", 60 * MB);
    const auto items = scan();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Çöp Kutusu");
    EXPECT_EQ(items[1].title, "Uygulama önbellekleri");
}

TEST_F(Junk, EmptyHomeGivesTheCategoryWithoutItems) {
    const auto category = w.scanner.scanSystemJunk();
    EXPECT_EQ(category.name, "Sistem çöpü");
    EXPECT_EQ(category.icon, "sparkles");
    EXPECT_TRUE(category.items.empty());
}

// Logs, device backups, update files and Mail are read only under ~/Library: a home without it
// is told what is read there.
TEST_F(Junk, TheExplanationNamesWhatThisHomeIsReadFor) {
    EXPECT_EQ(w.scanner.scanSystemJunk().explanation,
              "Çöp Kutusu ve uygulama önbellekleri. Açık uygulamaların önbelleğine dokunulmaz.");
    // An empty folder is enough: the text depends on whether ~/Library exists, not on what it
    // holds, and is worked out again at each scan.
    testfs::makeDir(lib);
    EXPECT_EQ(w.scanner.scanSystemJunk().explanation,
              "Çöp Kutusu, uygulama önbellekleri, eski loglar, iPhone yedekleri, iOS güncelleme dosyaları, Mail ekleri. "
              "Açık uygulamaların önbelleğine dokunulmaz.");
}
