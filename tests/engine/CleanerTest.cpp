/*
 * Builds small folder trees in a fake home, runs Cleaner::clean on hand-made scan results, and
 * compares the returned counts, freed bytes and error texts with what is left on disk. pathsItem
 * and viaItem make the items, categoryOf wraps them in a category, and cleanStamped stamps the
 * paths and starts the clean. The clean finds the home, its Trash, the stored settings and the
 * tool folders through ambient state rather than arguments, so a test sets these up before it
 * cleans. Expected sizes are also measured beforehand, since the removal takes away the files they
 * are read from.
 */
#include "engine/Cleaner.h"
#include "engine/ScanStamps.h"
#include "engine/AppSettings.h"
#include "engine/SafetyGuard.h"

#include "platform/Defaults.h"
#include "platform/OsError.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"

#include "CurrentUserHome.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace fs = std::filesystem;

namespace {

// A fake home that is the current user's home, with its Trash inside it.
using FakeHome = testfs::CurrentUserHome;

// The items as a scan hands them over: each path stamped as it is now.
CleanResult cleanStamped(std::vector<ScanCategory> categories, bool personalPermanent, bool emptyTrashAfter,
                         const SafetyGuard* guardian = nullptr) {
    // The list is taken by value, so the stamps go onto a private copy and a caller may pass a
    // temporary or a const list. Stamping happens right before the clean, so the fixture must be
    // complete by the time this helper is called.
    ScanStamps::attach(categories, nullptr);
    return Cleaner::clean(categories, personalPermanent, emptyTrashAfter, guardian);
}

// The default policy deletes outright whatever personalPermanent says. With DeletePolicy::trash
// the paths go to the Trash, unless personalPermanent turns that into a deletion too. The bytes
// are only the scanned claim; for paths the tests expect the measured release instead.
ScanItem pathsItem(std::vector<fs::path> paths, std::int64_t bytes, DeletePolicy policy = DeletePolicy::permanent) {
    return ScanItem{.title = "öğe", .paths = std::move(paths), .bytes = bytes, .policy = policy, .selected = true};
}

// Such an item has no paths, so nothing can be measured on disk. Its bytes are therefore what
// freedBytes grows by when the tool succeeds, and the title shows up in the error text when it
// does not.
ScanItem viaItem(CleanVia via, std::int64_t bytes, std::string title = "Araç") {
    return ScanItem{.title = std::move(title), .bytes = bytes, .selected = true, .cleanVia = std::move(via)};
}

std::vector<ScanCategory> categoryOf(std::vector<ScanItem> items) {
    return {ScanCategory{.key = CategoryKey::projectBuilds, .items = std::move(items)}};
}

// symlink_status looks at the entry itself. A plain fs::exists(p) would follow a link and report a
// dangling one as absent, so a test could not tell whether the link was removed.
bool present(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

// Allocated bytes of everything below `folder` (not the folder itself), links not followed.
std::int64_t allocatedBelow(const fs::path& folder) {
    std::int64_t sum = 0;
    // Subfolders add their own blocks here as well as the files in them, because removing a tree
    // releases both.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) sum += testfs::allocated(entry.path());
    return sum;
}

// An executable shell script.
fs::path script(const fs::path& path, const std::string& body) {
    testfs::writeText(path, "#!/bin/sh\n" + body + "\n");
    // fs::permissions replaces the whole mode by default, giving 0711. Without the execute bits
    // the script could not be started, and tests would see a failing tool for the wrong reason.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return path;
}

}  // namespace

// Seven items are offered: a build folder, a personal file, an unselected folder and one locked
// item for each of four ways of cleaning. Only the first two may be handled, which gives 1 deleted
// and 1 trashed, or 2 deleted and 0 trashed when personalPermanent is set.
TEST(Cleaner, SelectionAndPolicies) {
    struct Case {
        bool personalPermanent;
        int deleted;
        int trashed;
    };
    for (const Case c : {Case{false, 1, 1}, Case{true, 2, 0}}) {
        // Each case needs its own home, since the first run removes the files that the second one
        // expects.
        FakeHome home;
        const auto permanent = testfs::writeFile(home / "Projects/a/build/x.o", 10).parent_path();
        const auto personal = testfs::writeFile(home / "Downloads/kurulum.dmg", 10);
        const auto unselected = testfs::writeFile(home / "Projects/b/build/x.o", 10).parent_path();
        const auto locked = testfs::writeFile(home / "Projects/c/build/x.o", 10).parent_path();
        ScanItem off = pathsItem({unselected}, 10);
        off.selected = false;
        std::vector<ScanItem> items = {pathsItem({permanent}, 100), pathsItem({personal}, 50, DeletePolicy::trash), off};
        // A locked item is never touched, whatever its way of cleaning.
        for (const CleanVia& via : {CleanVia::paths(), CleanVia::command("sh", {"-c", "exit 0"}), CleanVia::simctlErase(),
                                    CleanVia::dockerPrune()}) {
            // The tool items would betray themselves if they ran: the sh command exits 0 and would
            // raise deletedCount, and a simulator or Docker failure would add an error. Unchanged
            // counts and an empty error list thus cover them, while the path item is checked by
            // its folder still being there.
            ScanItem item = via.isPaths() ? pathsItem({locked}, 10) : viaItem(via, 10);
            item.locked = true;
            items.push_back(item);
        }

        // Only what is deleted frees space; a move to the Trash frees nothing.
        const std::int64_t released = testfs::allocated(permanent) + testfs::allocated(permanent / "x.o") +
                                      (c.personalPermanent ? testfs::allocated(personal) : 0);
        const auto result = cleanStamped(categoryOf(items), c.personalPermanent, false);
        // The streamed message is evaluated only when the expectation fails, that is when errors
        // has an element. That is why front() is not reached on an empty list.
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        EXPECT_EQ(result.deletedCount, c.deleted);
        EXPECT_EQ(result.trashedCount, c.trashed);
        EXPECT_EQ(result.freedBytes, released);
        EXPECT_FALSE(present(permanent));
        EXPECT_FALSE(present(personal));
        EXPECT_EQ(present(home.trash() / "files/kurulum.dmg"), !c.personalPermanent);
        EXPECT_TRUE(present(unselected));
        EXPECT_TRUE(present(locked));
    }
}

TEST(Cleaner, EmptyOrUnselectedListsChangeNothing) {
    FakeHome home;
    // The second list holds a selected item that claims 100 bytes but has no paths. Nothing is
    // removed for it, so neither the counts nor the freed bytes may move.
    for (const auto& categories : {std::vector<ScanCategory>{}, categoryOf({pathsItem({}, 100)})}) {
        const auto result = cleanStamped(categories, true, false);
        EXPECT_EQ(result.deletedCount + result.trashedCount, 0);
        EXPECT_EQ(result.freedBytes, 0);
        EXPECT_TRUE(result.errors.empty());
    }
}

// Each case builds its files and returns the paths to clean along with the bytes their removal
// should release. All of them claim 5,000,000,000 scanned bytes, so a clean that reported the
// scanned size would fail every row.
TEST(Cleaner, FreedSpaceIsWhatTheRemovalReleasedNotTheScannedSize) {
    constexpr std::uint64_t mib = 1 << 20;
    struct Fixture {
        std::vector<fs::path> paths;
        std::int64_t released;
        fs::path stays;  // must still be there afterwards, or empty
    };
    struct Case {
        const char* name;
        std::function<Fixture(const FakeHome&)> build;
    };
    const Case cases[] = {
        {"a file with a second link outside the clean frees nothing",
         [&](const FakeHome& home) {
             const auto build = home / "Projects/a/build";
             const auto big = testfs::writeFile(build / "big.o", mib);
             const auto small = testfs::writeFile(build / "small.o", 10);
             testfs::makeDir(home / "yedek");
             fs::create_hard_link(big, home / "yedek/big.o");
             // The blocks of big.o stay in use through the link in yedek, so its 1 MiB is left
             // out. What counts is the folder's own blocks plus those of small.o.
             return Fixture{{build}, testfs::allocated(build) + testfs::allocated(small), home / "yedek/big.o"};
         }},
        {"two links inside the clean free the file once",
         [&](const FakeHome& home) {
             const auto build = home / "Projects/a/build";
             const auto big = testfs::writeFile(build / "big.o", mib);
             fs::create_hard_link(big, build / "big-link.o");
             // Both names go, so the link count drops to zero and the blocks are released, but
             // only once. Adding the size for each name would report 2 MiB for the 1 MiB file.
             return Fixture{{build}, testfs::allocated(build) + testfs::allocated(big), {}};
         }},
        {"the same path offered twice is removed and counted once",
         [&](const FakeHome& home) {
             const auto iso = testfs::writeFile(home / ".cache/araç/disk.iso", mib);
             // By the second turn the path is already gone. It has to pass as a missing path,
             // without an error and without adding the size again.
             return Fixture{{iso, iso}, testfs::allocated(iso), {}};
         }},
        {"a path swapped for a link after the scan frees only the link",
         [&](const FakeHome& home) {
             const auto film = testfs::writeFile(home / "Videos/film.mkv", mib);
             fs::create_symlink(film, home / ".cache/araç");
             return Fixture{{home / ".cache/araç"}, testfs::allocated(home / ".cache/araç"), film};
         }},
        {"a sparse file frees its blocks, not its length",
         [&](const FakeHome& home) {
             const auto build = home / "Projects/a/build";
             // The file is 1,000 MiB long but has few blocks allocated, if any. A clean that
             // summed file lengths would report about a gigabyte too much.
             const auto sparse = testfs::sparseFile(build / "image.raw", 1'000 * mib);
             return Fixture{{build}, testfs::allocated(build) + testfs::allocated(sparse), {}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        // create_symlink does not make parent folders, so .cache must exist before the link case
        // places its link there.
        testfs::makeDir(home / ".cache");
        const Fixture f = c.build(home);
        // The scanned size is deliberately far from what the removal releases.
        const auto result = cleanStamped(categoryOf({pathsItem(f.paths, 5'000'000'000)}), false, false);
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        EXPECT_EQ(result.freedBytes, f.released);
        for (const auto& p : f.paths) EXPECT_FALSE(present(p)) << p;
        if (!f.stays.empty()) {
            EXPECT_TRUE(present(f.stays));
        }
    }
}

TEST(Cleaner, MissingPathsCountNothing) {
    FakeHome home;
    const auto a = testfs::writeFile(home / "Projects/a/build/o", 10).parent_path();
    const auto b = testfs::writeFile(home / "Projects/b/node_modules/m", 10).parent_path();
    fs::create_symlink(home / "nowhere", home / "Projects/dangling");
    const std::int64_t released = testfs::allocated(a) + testfs::allocated(a / "o") + testfs::allocated(b) +
                                  testfs::allocated(b / "m") + testfs::allocated(home / "Projects/dangling");
    const auto result = cleanStamped(
        categoryOf({pathsItem({a, home / "Projects/gone/build", b}, 300), pathsItem({home / "Projects/dangling"}, 7)}),
        false, false);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.freedBytes, released);  // a dangling link is still an entry, and goes
    // The count goes by path, not by item: two items name four paths, and a, b and the dangling
    // link are removed. Projects/gone/build does not exist and is passed over without a count or
    // an error.
    EXPECT_EQ(result.deletedCount, 3);
    EXPECT_FALSE(present(home / "Projects/dangling"));
}

// One item mixes paths that may go with paths that may not. Each refusal adds one error, in the
// order of the paths, and the loop goes on: of five paths, app, V10 and veri are refused while
// build and node_modules reach the Trash.
TEST(Cleaner, GuardedPathsStayWhileTheirSiblingsGo) {
    FakeHome home;
    testfs::TempDir outside;
    const auto code = testfs::writeFile(home / "Documents/kod/app/main.swift", 10);
    // The .git folder is what makes app count as source code. The neighbouring web folder has
    // none, so its build output may be removed.
    testfs::makeDir(home / "Documents/kod/app/.git");
    const auto mail = testfs::writeFile(home / "Library/Mail/V10/inbox", 10).parent_path();
    const auto foreign = testfs::writeFile(outside / "veri/dosya", 10).parent_path();
    const auto build = testfs::writeFile(home / "Documents/kod/web/build/o", 10).parent_path();
    const auto deps = testfs::writeFile(home / "Documents/kod/web/node_modules/m", 10).parent_path();

    const auto result = cleanStamped(
        categoryOf({pathsItem({home / "Documents/kod/app", build, mail, foreign, deps}, 500, DeletePolicy::trash)}),
        false, false);
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Korundu: app — git deposu (kaynak kod)",
                                                       "Korundu: V10 — korunan kişisel veri (Mail)",
                                                       "Korundu: veri — ev dizini dışında"}));
    EXPECT_EQ(result.trashedCount, 2);
    EXPECT_EQ(result.freedBytes, 0) << "the Trash is on the same file system";
    EXPECT_TRUE(present(code));
    EXPECT_TRUE(present(mail / "inbox"));
    EXPECT_TRUE(present(foreign / "dosya"));
    EXPECT_FALSE(present(build));
    EXPECT_FALSE(present(deps));
}

// A clean started without a guard of its own (the application's) still keeps what the user
// protected in the stored settings, however the item names it.
TEST(Cleaner, StoredProtectedPathsHoldWithoutAnInjectedGuard) {
    FakeHome home;
    const fs::path kept = testfs::writeFile(home / "Work/app/build/x.o", 10).parent_path();
    const fs::path linked = home / "Projects/app-link";
    fs::create_directories(linked.parent_path());
    fs::create_directory_symlink(home / "Work/app", linked);
    const fs::path gone = testfs::writeFile(home / "Work/other/build/x.o", 10).parent_path();
    // The settings must be stored before the clean, which gets no guard here and has to read them
    // itself. The path is stored with a tilde, while the items use full paths, so it has to be
    // expanded against the fake home to match.
    AppSettings(Defaults::standard(), home.path()).setProtectedPaths({"~/Work/app"});

    // The first path reaches Work/app/build through the link and the second names it directly, so
    // the same refusal is expected twice. Only Work/other/build is deleted, and personalPermanent
    // being true does not lift the protection.
    const auto result = cleanStamped(categoryOf({pathsItem({linked / "build", kept, gone}, 30)}), true, false);
    EXPECT_EQ(result.deletedCount, 1);
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Korundu: build — ayarlarda korunuyor",
                                                       "Korundu: build — ayarlarda korunuyor"}));
    EXPECT_TRUE(fs::exists(kept / "x.o"));
    EXPECT_FALSE(fs::exists(gone));
}

TEST(Cleaner, LinksAreNeverFollowed) {
    FakeHome home;
    testfs::TempDir outside;
    const auto precious = testfs::writeFile(outside / "Belgeler/tez.docx", 10);
    // A folder holding a link to an outside folder.
    const auto build = testfs::writeFile(home / "Projects/a/build/o", 10).parent_path();
    fs::create_directory_symlink(outside / "Belgeler", build / "link");
    // A folder swapped for a link after the scan: removed as the link only.
    testfs::makeDir(home / "Projects/b");
    fs::create_directory_symlink(outside / "Belgeler", home / "Projects/b/node_modules");
    // A parent swapped for a link after the scan: what it reaches is outside and refused.
    testfs::writeFile(outside / "web/build/o", 10);
    // Here the link is a parent, not the last part of the path. Removing web/build would delete
    // real files in the outside folder, so it is refused, whereas node_modules is itself the link
    // and can be unlinked without harm to its target.
    fs::create_directory_symlink(outside / "web", home / "Projects/web");

    const auto result = cleanStamped(
        categoryOf({pathsItem({build, home / "Projects/b/node_modules", home / "Projects/web/build"}, 30)}), false,
        false);
    EXPECT_EQ(result.errors, std::vector<std::string>{"Korundu: build — ev dizini dışında"});
    EXPECT_EQ(result.deletedCount, 2);
    EXPECT_FALSE(present(build));
    EXPECT_FALSE(present(home / "Projects/b/node_modules"));
    EXPECT_TRUE(present(precious));
    EXPECT_TRUE(present(outside / "web/build/o"));
}

TEST(Cleaner, AMountInsideABuildFolderIsNotEntered) {
    FakeHome home;
    const auto build = testfs::writeFile(home / "Projects/a/build/obj/a.o", 10).parent_path().parent_path();
    testfs::ScopedTmpfs mount(build / "cache", 1 << 20);
    if (!mount.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    // Written after the mount, so the file lies on the tmpfs and not in the folder beneath it. If
    // the removal crossed the mount, this file would be lost.
    const auto mounted = testfs::writeFile(build / "cache/veri", 10);
    // What went before the mount stopped the removal is freed all the same.
    const std::int64_t released = testfs::allocated(build / "obj") + testfs::allocated(build / "obj/a.o");
    const auto result = cleanStamped(categoryOf({pathsItem({build}, 100)}), false, false);
    EXPECT_EQ(result.errors, std::vector<std::string>{"build: " + OsError::describe(EBUSY)});
    // A folder counts as deleted only when all of it is gone. The partial removal still shows in
    // freedBytes, so an error and a non-zero release can come together.
    EXPECT_EQ(result.deletedCount, 0);
    EXPECT_EQ(result.freedBytes, released);
    EXPECT_TRUE(present(mounted));
    EXPECT_FALSE(present(build / "obj"));
}

TEST(Cleaner, AnInjectedGuardJudgesAgainstItsOwnHome) {
    FakeHome home;
    testfs::TempDir other;
    const auto build = testfs::writeFile(other / "Projects/a/build/o", 10).parent_path();
    const auto docs = testfs::writeFile(other / "Documents/x", 10).parent_path();
    const auto clip = testfs::writeFile(other / "Movies/p/klip.mov", 10);
    // This guard takes the other folder as its home and gets the media in use as a ready list, so
    // klip.mov is refused although no project file exists.
    const SafetyGuard guard(other.path(), {clip.string()}, "/nonexistent-temp");
    const auto result = cleanStamped(categoryOf({pathsItem({build, docs, clip}, 30)}), false, false, &guard);
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Korundu: Documents — ana klasör",
                                                       "Korundu: klip.mov — bir CapCut/Edits projesinde kullanılıyor"}));
    EXPECT_EQ(result.deletedCount, 1);
    EXPECT_FALSE(present(build));
    // Judged against the real (fake) home instead, the same build folder is outside it.
    testfs::writeFile(build / "o", 10);
    EXPECT_EQ(cleanStamped(categoryOf({pathsItem({build}, 30)}), false, false).errors,
              std::vector<std::string>{"Korundu: build — ev dizini dışında"});
}

TEST(Cleaner, EmptyingTheTrashAfterwards) {
    FakeHome home;
    testfs::writeFile(home / "Downloads/.gizli", 10);
    testfs::writeFile(home / "Downloads/eski klasör/a", 10);
    for (const char* name : {".gizli", "eski klasör"})
        ASSERT_EQ(Trash::moveToTrash(home / "Downloads" / name, home.path()), 0);
    // Measured after the move, so it includes the info records as well as the files. The files and
    // info folders themselves are left out because they must survive: is_empty below would throw
    // if they were missing.
    const std::int64_t inTrash = allocatedBelow(home.trash() / "files") + allocatedBelow(home.trash() / "info");
    const auto result = cleanStamped({}, false, true);
    EXPECT_EQ(result.deletedCount + result.trashedCount, 0);
    EXPECT_EQ(result.freedBytes, inTrash) << "emptying the Trash frees what it held";
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(fs::is_empty(home.trash() / "files"));
    EXPECT_TRUE(fs::is_empty(home.trash() / "info"));

    // A Trash that is a link to another folder leaves that folder alone.
    fs::remove_all(home.trash());
    // The file sits in a subfolder called files on purpose. Once the Trash is a link to Belgeler,
    // the path files inside the Trash leads to this very folder, so emptying through the link
    // would delete it.
    const auto precious = testfs::writeFile(home / "Belgeler/files/tez.docx", 10);
    fs::create_directory_symlink(home / "Belgeler", home.trash());
    cleanStamped({}, false, true);
    EXPECT_TRUE(present(precious));
}

TEST(Cleaner, ToolCommandsCountOnlyWhenTheyExitZero) {
    FakeHome home;
    testfs::TempDir tools;
    const fs::path log = tools / "log";
    script(tools / "ok-tool", "echo \"$@\" >> '" + log.string() + "'");
    script(tools / "failing", "exit 3");
    // The second argument replaces the folders where tools are looked up, so only the scripts
    // above can be found. The override lasts as long as this object and must outlive the clean.
    const SystemPaths::ScopedOverride override(std::nullopt, std::vector<std::string>{tools.path().string() + "/"});

    const auto result = cleanStamped(categoryOf({viaItem(CleanVia::command("ok-tool", {"rm", "model a"}), 40, "Model"),
                                                   viaItem(CleanVia::command("failing", {}), 50, "Önbellek"),
                                                   viaItem(CleanVia::command("nope", {}), 60, "Eksik")}),
                                       false, false);
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Önbellek: failing başarısız oldu",
                                                       "nope bulunamadı — Eksik silinemedi"}));
    EXPECT_EQ(result.deletedCount, 1);
    // The items claim 40, 50 and 60 bytes, but only ok-tool ran and exited 0. A non-zero exit and
    // a tool that cannot be found add nothing, and each has its own error text.
    EXPECT_EQ(result.freedBytes, 40);
    EXPECT_EQ(testfs::readText(log), "rm model a\n");
}

TEST(Cleaner, SimulatorEraseCountsOnlyWhenEraseSucceeds) {
    FakeHome home;
    testfs::TempDir root;
    const fs::path log = root / "log";
    const auto run = [&](const std::string& body) {
        if (!body.empty()) script(root / "usr/bin/xcrun", "echo \"$@\" >> '" + log.string() + "'\n" + body);
        // The override ends with each call, after the result has been computed. An empty body
        // writes no script, so that run meets whatever is in the root at the time.
        const SystemPaths::ScopedOverride override(root.path(), std::nullopt);
        return cleanStamped(categoryOf({viaItem(CleanVia::simctlErase(), 70, "Simülatör")}), false, false);
    };
    const auto good = run("exit 0");
    EXPECT_TRUE(good.errors.empty());
    EXPECT_EQ(good.deletedCount, 1);
    EXPECT_EQ(good.freedBytes, 70);
    EXPECT_EQ(testfs::readText(log), "simctl shutdown all\nsimctl erase all\n");

    // In the call simctl erase all, the second argument is erase, so only that step fails while
    // the shutdown before it still exits 0. A successful shutdown alone must not count the 70
    // bytes.
    const auto bad = run("[ \"$2\" = erase ] && exit 1; exit 0");
    EXPECT_EQ(bad.errors, std::vector<std::string>{"Simülatör: xcrun başarısız oldu"});
    EXPECT_EQ(bad.deletedCount, 0);
    fs::remove(root / "usr/bin/xcrun");
    EXPECT_EQ(run("").errors, bad.errors);  // not even there
}

TEST(Cleaner, DockerPrune) {
    FakeHome home;
    testfs::TempDir tools;
    const fs::path log = tools / "log";
    const SystemPaths::ScopedOverride override(std::nullopt, std::vector<std::string>{tools.path().string() + "/"});
    const auto clean = [] {
        return cleanStamped(categoryOf({viaItem(CleanVia::dockerPrune(), 900, "Docker")}), false, false);
    };
    const std::vector<std::string> failed = {"Docker prune çalışmadı — Docker/Colima açık mı?"};

    EXPECT_EQ(clean().errors, failed);  // no docker at all

    // The builder prune failing does not matter; the image prune's report does. Nothing else is
    // ever pruned (a system prune would delete stopped containers and their data).
    script(tools / "docker", "echo \"docker $@\" >> '" + log.string() +
                                 "'\n[ \"$1\" = builder ] && exit 1\necho 'Total reclaimed space: 1.2GB'");
    script(tools / "colima", "echo \"colima $@\" >> '" + log.string() + "'");
    const auto counted = clean();
    EXPECT_TRUE(counted.errors.empty());
    EXPECT_EQ(counted.deletedCount, 1);
    EXPECT_EQ(counted.freedBytes, 900);
    // The log also fixes the order, images first and then the builder cache. The colima script is
    // already in place but must not be called before the folder ~/.colima exists.
    EXPECT_EQ(testfs::readText(log), "docker image prune -af\ndocker builder prune -af\n");  // no ~/.colima yet

    testfs::makeDir(home / ".colima");
    // The script appends to the log, so the earlier run's lines have to go before the next exact
    // comparison.
    fs::remove(log);
    EXPECT_TRUE(Cleaner::dockerPrune());
    EXPECT_EQ(testfs::readText(log),
              "docker image prune -af\ndocker builder prune -af\ncolima ssh -- sudo fstrim -av\n");

    // This docker exits 0 yet prints no reclaim line. Success is therefore judged by the image
    // prune's output and not by its exit code alone.
    script(tools / "docker", "echo 'Cannot connect to the Docker daemon'");
    EXPECT_EQ(clean().errors, failed);
    // Only the builder prune reports a reclaim: the images were not pruned.
    script(tools / "docker", "[ \"$1\" = builder ] && echo 'Total reclaimed space: 1GB'; exit 0");
    EXPECT_EQ(clean().errors, failed);
}

// The check before removal reads the editing projects in the base folders the user added, not
// only in the usual ones: media a project there uses stays.
TEST(Cleaner, MediaOfProjectsInTheUsersBaseFoldersStay) {
    FakeHome home;
    const auto clip = testfs::writeFile(home / "Isler/kanal/ham/klip.mov", 10);
    const auto spare = testfs::writeFile(home / "Isler/kanal/_yedek/eski.mov", 10);
    // The resource path is relative to the project file's folder, so ham/klip.mov leads to
    // Isler/kanal/ham/klip.mov. eski.mov is named nowhere in the project and may go.
    testfs::writeText(home / "Isler/kanal/kurgu.kdenlive",
                      "<mlt><property name=\"resource\">ham/klip.mov</property></mlt>");
    AppSettings(Defaults::standard(), home.path()).setBaseFolders({"~/Isler"});

    const auto result = cleanStamped(
        {ScanCategory{.key = CategoryKey::videoProduction, .items = {pathsItem({clip, spare}, 20)}}}, false, false);
    EXPECT_EQ(result.errors, std::vector<std::string>{"Korundu: klip.mov — bir CapCut/Edits projesinde kullanılıyor"});
    EXPECT_TRUE(present(clip));
    EXPECT_FALSE(present(spare));
}

// A base folder that is a link (~/Projects pointing at a folder on a data disk): what the scan
// found through it is removed without an error, as judged through the link.
TEST(Cleaner, AnItemReachedThroughALinkedBaseFolderIsRemoved) {
    FakeHome home;
    const auto build = testfs::writeFile(home / "disk/Projects/app/build/out.o", 10).parent_path();
    // Unlike the linked parent in LinksAreNeverFollowed, this link leads to a folder inside the
    // home and is itself a stored base folder. The item keeps the path through the link, and the
    // check at the end looks at the real folder behind it.
    fs::create_directory_symlink(home / "disk/Projects", home / "Projects");
    AppSettings(Defaults::standard(), home.path()).setBaseFolders({"~/Projects"});
    const auto result = cleanStamped(categoryOf({pathsItem({home / "Projects/app/build"}, 10)}), false, false);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.deletedCount, 1);
    EXPECT_FALSE(present(build));
    EXPECT_TRUE(present(home / "disk/Projects/app"));
}
