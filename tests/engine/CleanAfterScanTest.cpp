// A scan result stays on screen for hours: whatever the cleaner removes, trashes, archives or
// hands to a tool must still be what the scan judged. These tests build the scan's stamps,
// change the fake home the way a user does meanwhile, and clean.
#include "engine/Cleaner.h"
#include "engine/ScanAll.h"
#include "engine/ScanStamps.h"
#include "engine/Scanner.h"

#include "platform/SafeRemove.h"
#include "platform/SystemPaths.h"

#include "CurrentUserHome.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

using FakeHome = testfs::CurrentUserHome;

bool present(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

std::int64_t changeOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    const auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return std::max(ns(st.st_mtim), ns(st.st_ctim));
}

// The file system stamps times with a coarse clock: a change made right after the scan may
// carry the very time of the newest change the scan saw. Waits until a new change is later
// than every change below `path` (the state the tests' changes then rely on).
void waitUntilChangesAreLaterThan(const fs::path& path, const fs::path& scratch) {
    std::int64_t newest = changeOf(path);
    for (const auto& e : fs::recursive_directory_iterator(path, fs::directory_options::none))
        newest = std::max(newest, changeOf(e.path()));
    while (true) {
        testfs::writeFile(scratch, 1);
        if (changeOf(scratch) > newest) break;
        fs::remove(scratch);
    }
    fs::remove(scratch);
}

// The category's items stamped as a scan ends.
std::vector<ScanCategory> scanned(CategoryKey key, std::vector<ScanItem> items) {
    std::vector<ScanCategory> categories{ScanCategory{.key = key, .name = "t", .items = std::move(items)}};
    ScanStamps::attach(categories, nullptr);
    return categories;
}

ScanItem selectedItem(std::vector<fs::path> paths, DeletePolicy policy = DeletePolicy::permanent) {
    return ScanItem{.title = "öğe", .paths = std::move(paths), .bytes = 100, .policy = policy, .selected = true};
}

bool anyErrorEndsWith(const CleanResult& result, const std::string& text) {
    for (const auto& e : result.errors)
        if (e.size() >= text.size() && e.compare(e.size() - text.size(), text.size(), text) == 0) return true;
    return false;
}

}  // namespace

// Each change below happens after the scan stamped the offered path; each must keep the path
// whole, in every way a clean can take it: removed, moved to the Trash, archived.
TEST(CleanAfterScan, APathThatChangedAfterTheScanIsNeverTakenInPart) {
    struct Case {
        const char* name;
        // Builds the fixture: the offered path, and what must survive.
        std::function<fs::path(const FakeHome&)> build;
        // The change after the scan; returns the paths that must still exist afterwards.
        std::function<std::vector<fs::path>(const FakeHome&, const fs::path& offered)> change;
    };
    const auto backup = [](const FakeHome& home) {
        const fs::path folder = home / "Movies/Kanal/bolum-1/_yedek";
        testfs::writeFile(folder / "eski.mov", 100);
        testfs::writeFile(folder / "alt/eski2.mov", 100);
        testfs::setTreeAgeDays(folder, 40);
        return folder;
    };
    const Case cases[] = {
        {"a clip saved into the offered folder", backup,
         [](const FakeHome&, const fs::path& offered) {
             return std::vector{testfs::writeFile(offered / "alt/yeni-klip.mov", 10), offered / "eski.mov"};
         }},
        {"a clip copied in with its old date kept", backup,
         [](const FakeHome&, const fs::path& offered) {
             const auto clip = testfs::writeFile(offered / "kopya.mov", 10);
             testfs::setAgeDays(clip, 400);
             return std::vector{clip, offered / "alt/eski2.mov"};
         }},
        {"a file below rewritten in place", backup,
         [](const FakeHome&, const fs::path& offered) {
             testfs::writeText(offered / "alt/eski2.mov", "edited");
             testfs::setAgeDays(offered / "alt/eski2.mov", 40);
             return std::vector{offered / "alt/eski2.mov", offered / "eski.mov"};
         }},
        {"the folder renamed away and a new one made under its name", backup,
         [](const FakeHome& home, const fs::path& offered) {
             fs::rename(offered, home / "Movies/Kanal/bolum-1/_yedek-2024");
             const auto fresh = testfs::writeFile(offered / "yeni.mov", 10);
             testfs::setTreeAgeDays(offered, 40);
             return std::vector{fresh, home / "Movies/Kanal/bolum-1/_yedek-2024/eski.mov"};
         }},
        {"an offered file replaced by another one of the same name",
         [](const FakeHome& home) { return testfs::writeFile(home / "Downloads/kurulum.iso", 100); },
         [](const FakeHome& home, const fs::path& offered) {
             const auto other = testfs::writeFile(home / "Downloads/.yeni.iso", 100);
             testfs::setAgeDays(other, 400);
             fs::rename(other, offered);
             return std::vector{offered};
         }},
        {"an offered folder replaced by a link to the user's documents", backup,
         [](const FakeHome& home, const fs::path& offered) {
             fs::remove_all(offered);
             const auto doc = testfs::writeFile(home / "Documents/tez.pdf", 10);
             fs::create_directory_symlink(home / "Documents", offered);
             return std::vector{offered, doc};
         }},
    };
    enum class Way { remove, trash, archive };
    for (const Way way : {Way::remove, Way::trash, Way::archive}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (way == Way::remove ? " (removed)" : way == Way::trash ? " (trashed)" : " (archived)"));
            FakeHome home;
            testfs::makeDir(home / "Library/Mobile Documents/com~apple~CloudDocs");
            const fs::path offered = c.build(home);
            const auto categories = scanned(
                CategoryKey::videoProduction,
                {selectedItem({offered}, way == Way::trash ? DeletePolicy::trash : DeletePolicy::permanent)});
            waitUntilChangesAreLaterThan(offered.parent_path(), home / "scratch");
            const std::vector<fs::path> stays = c.change(home, offered);

            const CleanResult result = way == Way::archive ? Cleaner::archiveToICloud(categories).first
                                                           : Cleaner::clean(categories, false, false);
            EXPECT_EQ(result.deletedCount + result.trashedCount, 0);
            EXPECT_TRUE(anyErrorEndsWith(result, "taramadan sonra değişti"))
                << (result.errors.empty() ? "no error" : result.errors.front());
            for (const auto& p : stays) EXPECT_TRUE(present(p)) << p;
        }
    }
}

// The same paths, unchanged since the scan, go in every way: the stamps refuse only change.
TEST(CleanAfterScan, UnchangedPathsAreTakenInEveryWay) {
    FakeHome home;
    testfs::makeDir(home / "Library/Mobile Documents/com~apple~CloudDocs");
    const auto folder = testfs::writeFile(home / "Movies/k/_yedek/a.mov", 100).parent_path();
    const auto file = testfs::writeFile(home / "Downloads/kurulum.iso", 100);
    testfs::setTreeAgeDays(home / "Movies/k", 40);
    for (const DeletePolicy policy : {DeletePolicy::permanent, DeletePolicy::trash}) {
        testfs::writeFile(folder / "a.mov", 100);
        testfs::writeFile(file, 100);
        const auto result = Cleaner::clean(scanned(CategoryKey::videoProduction, {selectedItem({folder, file}, policy)}),
                                           false, false);
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        EXPECT_EQ(result.deletedCount + result.trashedCount, 2);
        EXPECT_FALSE(present(folder));
        EXPECT_FALSE(present(file));
    }
    testfs::writeFile(file, 100);
    const auto archived = Cleaner::archiveToICloud(scanned(CategoryKey::downloads, {selectedItem({file})})).first;
    EXPECT_TRUE(archived.errors.empty()) << archived.errors.front();
    EXPECT_EQ(archived.deletedCount, 1);
}

// A path no scan stamped was never judged: it stays.
TEST(CleanAfterScan, APathWithoutAScanStampStays) {
    FakeHome home;
    const auto file = testfs::writeFile(home / "Downloads/kurulum.iso", 100);
    std::vector<ScanCategory> unstamped{ScanCategory{.key = CategoryKey::downloads, .items = {selectedItem({file})}}};
    const auto result = Cleaner::clean(unstamped, false, false);
    EXPECT_TRUE(present(file));
    EXPECT_TRUE(anyErrorEndsWith(result, "taramadan sonra değişti"));
}

// In an item of several paths the changed one stays and the others go.
TEST(CleanAfterScan, OnlyTheChangedPathOfAnItemStays) {
    FakeHome home;
    const auto a = testfs::writeFile(home / "Projects/a/node_modules/x/index.js", 10).parent_path().parent_path();
    const auto b = testfs::writeFile(home / "Projects/b/node_modules/y/index.js", 10).parent_path().parent_path();
    const auto categories = scanned(CategoryKey::largeFolders, {selectedItem({a, b})});
    waitUntilChangesAreLaterThan(home / "Projects", home / "scratch");
    const auto added = testfs::writeFile(b / "y/yeni.js", 10);
    const auto result = Cleaner::clean(categories, false, false);
    EXPECT_FALSE(present(a));
    EXPECT_TRUE(present(added));
    EXPECT_TRUE(present(b / "y/index.js"));
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "Korundu: node_modules — taramadan sonra değişti");
}

// The stamp is taken by the walk that measured the item, during the scan: what is added after
// that walk and before the scan ends is already a change.
TEST(CleanAfterScan, TheStampIsTheMeasuringWalksNotALaterLook) {
    FakeHome home;
    const auto folder = testfs::writeFile(home / "Projects/a/node_modules/x/index.js", 10).parent_path().parent_path();
    fs::path added;
    const ScanAll::JobFactory jobs = [&](const std::vector<fs::path>&) {
        return std::vector<ScanJob>{{CategoryKey::largeFolders, "L", [&] {
                                         ScanItem item = selectedItem({folder});
                                         item.bytes = Scanner::dirSize(folder);
                                         waitUntilChangesAreLaterThan(folder, home / "scratch");
                                         added = testfs::writeFile(folder / "x/later.js", 10);
                                         return ScanCategory{.key = CategoryKey::largeFolders, .items = {item}};
                                     }}};
    };
    const auto categories = ScanAll::run(Scanner{home.path()}, ScanConfig{}, {}, jobs);
    ASSERT_EQ(categories.size(), 1u);
    const auto result = Cleaner::clean(categories, false, false);
    EXPECT_TRUE(present(added));
    EXPECT_TRUE(anyErrorEndsWith(result, "taramadan sonra değişti"));
}

namespace {
fs::path g_addInto;
void addFileBeforeOpen(int, const char* name) {
    if (std::string(name) == "x") testfs::writeFile(g_addInto / "eklenen.js", 10);
}
}  // namespace

// A file written into a folder of the item while the removal runs (here: just before the
// removal opens that folder, after the check before removal passed) stays, and the item is
// reported changed.
TEST(CleanAfterScan, AFileAddedWhileTheRemovalRunsStays) {
    FakeHome home;
    const auto folder = testfs::writeFile(home / "Projects/a/node_modules/x/index.js", 10).parent_path().parent_path();
    testfs::writeFile(folder / "a/b.js", 10);
    const auto categories = scanned(CategoryKey::largeFolders, {selectedItem({folder})});
    waitUntilChangesAreLaterThan(folder, home / "scratch");
    g_addInto = folder / "x";
    SafeRemove::setBeforeOpenHook(addFileBeforeOpen);
    const auto result = Cleaner::clean(categories, false, false);
    SafeRemove::setBeforeOpenHook(nullptr);
    EXPECT_TRUE(present(folder / "x/eklenen.js"));
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "Korundu: node_modules — taramadan sonra değişti");
    EXPECT_EQ(result.deletedCount, 0);
}

// A tool item cleans what its paths show; the tool does not run once they changed.
TEST(CleanAfterScan, AToolRunsOnlyWhileItsPathsAreAsScanned) {
    FakeHome home;
    testfs::TempDir tools("tools");
    const auto marker = tools / "ran";
    testfs::writeText(tools / "ollama", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(tools / "ollama", fs::perms::owner_all);
    const SystemPaths::ScopedOverride override(std::nullopt, std::vector<std::string>{tools.path().string() + "/"});
    const auto manifest = testfs::writeFile(home / ".ollama/models/manifests/r/l/m/latest", 100);
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "manifest rewritten after the scan" : "unchanged");
        fs::remove(marker);
        ScanItem item{.title = "m", .paths = {manifest}, .bytes = 100, .selected = true,
                      .cleanVia = CleanVia::command("ollama", {"rm", "m"})};
        const auto categories = scanned(CategoryKey::aiModels, {item});
        if (changed) {
            waitUntilChangesAreLaterThan(manifest.parent_path(), home / "scratch");
            testfs::writeFile(manifest, 200);
        }
        const auto result = Cleaner::clean(categories, false, false);
        EXPECT_EQ(present(marker), !changed);
        EXPECT_EQ(anyErrorEndsWith(result, "taramadan sonra değişti"), changed);
    }
}

// A duplicate's copies go only while the copy the scan kept is still the file it compared and
// nothing in the same clean takes it: whatever happens to the kept copy, one copy of the
// content is left.
TEST(CleanDuplicates, OneCopyOfEveryContentStays) {
    struct Case {
        const char* name;
        // Acts on the kept copy after the scan; returns the items of other categories ticked
        // in the same clean.
        std::function<std::vector<ScanCategory>(const FakeHome&, const fs::path& kept)> act;
        bool copyGoes;
    };
    const Case cases[] = {
        {"nothing happens to the kept copy", [](const FakeHome&, const fs::path&) { return std::vector<ScanCategory>{}; },
         true},
        {"the kept copy is also ticked as an old download",
         [](const FakeHome&, const fs::path& kept) {
             return scanned(CategoryKey::downloads, {selectedItem({kept}, DeletePolicy::trash)});
         },
         false},
        {"the folder holding the kept copy is ticked as a video leftover",
         [](const FakeHome&, const fs::path& kept) {
             return scanned(CategoryKey::videoProduction, {selectedItem({kept.parent_path()})});
         },
         false},
        {"the user deleted the kept copy after the scan",
         [](const FakeHome&, const fs::path& kept) {
             fs::remove(kept);
             return std::vector<ScanCategory>{};
         },
         false},
        {"the user edited the kept copy after the scan",
         [](const FakeHome& home, const fs::path& kept) {
             waitUntilChangesAreLaterThan(kept.parent_path(), home / "scratch");
             testfs::writeFile(kept, 4096, 'y');
             return std::vector<ScanCategory>{};
         },
         false},
        {"another file took the kept copy's name",
         [](const FakeHome& home, const fs::path& kept) {
             fs::rename(kept, home / "Movies/p/asil.mp4");
             testfs::writeFile(kept, 4096, 'x');
             return std::vector<ScanCategory>{};
         },
         false},
    };
    for (const Case& c : cases) {
        for (const bool duplicatesFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (duplicatesFirst ? "" : " (duplicates cleaned last)"));
            FakeHome home;
            const auto kept = testfs::writeFile(home / "Movies/p/k.mp4", 4096, 'x');
            const auto copy = testfs::writeFile(home / "Desktop/yedek/eski/k.mp4", 4096, 'x');
            std::vector<ScanCategory> duplicates{
                Scanner{home.path()}.scanDuplicates({home / "Movies", home / "Desktop"}, 1000)};
            ASSERT_EQ(duplicates[0].items.size(), 1u);
            ASSERT_EQ(duplicates[0].items[0].paths, std::vector<fs::path>{copy});
            duplicates[0].items[0].selected = true;
            ScanStamps::attach(duplicates, nullptr);

            std::vector<ScanCategory> others = c.act(home, kept);
            std::vector<ScanCategory> all = duplicatesFirst ? duplicates : others;
            for (auto& category : duplicatesFirst ? others : duplicates) all.push_back(category);
            const auto result = Cleaner::clean(all, false, false);
            EXPECT_EQ(present(copy), !c.copyGoes);
            EXPECT_TRUE(present(copy) || present(kept)) << "no copy of the content is left";
        }
    }
}
