// The deletion protection rules over a fake file system: a home folder with main folders,
// ~/Library data, libraries, referenced media, repositories, dependency folders and links, a
// temporary folder and an applications folder under a fake system root. Every row names the
// path and the exact reason (or none).
#include "engine/SafetyGuard.h"

#include "engine/ScanAll.h"
#include "engine/Shell.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Reason = std::optional<std::string>;

const Reason kAllowed;
const Reason kOutside = "ev dizini dışında";
const Reason kMain = "ana klasör";
const Reason kLibraryMain = "~/Library ana klasörü";
const Reason kPhotos = "Fotoğraflar arşivi";
const Reason kMusic = "Müzik arşivi";
const Reason kMedia = "bir CapCut/Edits projesinde kullanılıyor";
const Reason kGit = "git deposu (kaynak kod)";
Reason personal(const std::string& entry) { return "korunan kişisel veri (" + entry + ")"; }
Reason holdsGit(const std::string& name) { return "içinde git deposu var (" + name + ")"; }

const std::vector<std::string> kPersonalLibraryData = {
    "Keychains", "Mail", "Messages", "Mobile Documents", "CloudStorage", "Accounts",
    "Cookies/Cookies.binarycookies", "Calendars", "Reminders", "Safari/Bookmarks.plist",
    "Group Containers/group.com.apple.notes", "Containers/com.apple.Notes",
    "Application Support/com.apple.TCC", "Passes", "Photos", "Application Support/AddressBook",
    "IdentityServices",
};

const std::vector<std::string> kRebuildable = {
    "node_modules", ".venv", "venv", "Pods", "target", ".next", ".nuxt", ".turbo", ".parcel-cache", ".gradle",
    ".build", "build", "DerivedData", ".cxx", ".dart_tool", "registry", "mod", "pkgs", "_cacache", "store",
};

struct Row {
    std::string path;  // "~/..." below the fake home, "@/..." below the fixture root, else as is
    Reason expected;
};

// The photo and music rows, shared by the plain and the Turkish-locale runs.
const std::vector<Row> kLibraryRows = {
    {"~/Pictures/Photos Library.photoslibrary", kPhotos},
    {"~/Pictures/Photos Library.photoslibrary/resources/derivatives", kPhotos},
    {"~/Pictures/Old.PHOTOSLIBRARY", kPhotos},
    {"~/Pictures/Old.PhotosLibrary/database/Photos.sqlite", kPhotos},
    {"~/Pictures/Kept.photoslibrary/build", kPhotos},  // before the rebuildable names
    {"~/Pictures/notes.photoslibraryold", kAllowed},
    {"~/Music/Music/Music Library.musiclibrary", kMusic},
    {"~/Music/iTunes.MUSICLIBRARY/Library.itl", kMusic},
    {"~/Music/Live.MusicLibrary", kMusic},
};

class SafetyGuardRules : public ::testing::Test {
protected:
    testfs::TempDir root{"guard"};
    fs::path home = root / "Users/u";
    fs::path temp = root / "var/tmp";
    SystemPaths::ScopedOverride systemRoot{root / "sys", std::nullopt};

    void SetUp() override {
        for (const char* dir : {"Documents", ".Trash", "Projects", ".pub-cache/hosted", ".expo", "Library/Caches/com.example",
                                "Library/Mail/V10", "Library/Application Support/Foo", "Library/Group Containers",
                                "Pictures/Photos Library.photoslibrary/resources/derivatives", "Music/Music/Music Library.musiclibrary",
                                "Movies/p", "Movies/p2", "Movies/q", "Movies/real", "Code/app/.git",
                                "Code/app/node_modules/left-pad/vendored/.git", "Code/app/node_modules/clone/.git",
                                "Code/app/node_modules/a/node_modules/b", "Code/web/node_modules", "Work/clients/acme/.git",
                                "Work/clients/acme/src", "Work/store/.git", "Documents/eski/node_modules/y/.git"})
            testfs::makeDir(home / dir);
        for (const auto& name : kRebuildable) testfs::makeDir(home / "Code/app" / name / "dep/.git");
        testfs::writeText(home / "Library/Safari/History.db", "x");
        testfs::writeText(home / "Movies/p/clip.mov", "x");
        testfs::writeText(home / "Movies/real/r.mov", "x");
        testfs::writeText(home / "Work/wt/.git", "gitdir: ../clients/acme/.git/worktrees/wt\n");
        fs::create_directory_symlink(home / "Movies/real", home / "Movies/linked");

        testfs::makeDir(root / "Volumes/Ext/data");
        fs::create_directory_symlink(root / "Volumes/Ext/data", home / "Code/ext");
        fs::create_directory_symlink(home / "Work", home / "Code/inlink");
        fs::create_directory_symlink(home, home / "Code/tohome");
        fs::create_directory_symlink(home / "Library", home / "Code/toLibrary");

        testfs::writeText(temp / "job.tmp", "x");
        testfs::makeDir(temp / "session");
        testfs::makeDir(temp / "a/b");
        testfs::writeText(root / "var/tmpx/job", "x");
        testfs::makeDir(root / "sys/Applications/Install macOS Sonoma.app/Contents/Install macOS Helper.app");
        testfs::makeDir(root / "sys/Applications/Tools/Install macOS Ventura.app");
        testfs::makeDir(root / "sys/Applications/Xcode.app");
        testfs::makeDir(root / "Users/uX/Documents/a");
        testfs::makeDir(root / "Users/u2/Documents");
    }

    fs::path at(const std::string& spec) const {
        if (spec == "~") return home;
        if (spec.rfind("~/", 0) == 0) return home.native() + spec.substr(1);
        if (spec.rfind("@/", 0) == 0) return root.path().native() + spec.substr(1);
        return spec;
    }

    std::vector<std::string> refs() const {
        return {(home / "Movies/p/clip.mov").native(), (home / "Movies/real/r.mov").native(),
                (home / "Movies/linked/w.mov").native(), (home / "Code/web/node_modules/intro.mov").native()};
    }

    SafetyGuard guard() const { return SafetyGuard(home, refs(), temp); }

    void expectRows(const SafetyGuard& g, const std::vector<Row>& rows) const {
        for (const auto& row : rows)
            EXPECT_EQ(g.check(at(row.path)), row.expected) << "path " << row.path;
    }
};

TEST_F(SafetyGuardRules, EveryRuleAndReason) {
    std::vector<Row> rows = {
        // The home folder and its main folders.
        {"~", kOutside},
        {"~/", kOutside},
        {"~/Documents", kMain},
        {"~/Documents/", kMain},
        {"~/.Trash", kMain},
        {"~/Projects", kMain},
        {"~/Nowhere", kMain},
        {"~/node_modules", kMain},
        {"~/.pub-cache", kAllowed},
        {"~/.expo", kAllowed},
        {"~/.diffusionbee", kAllowed},
        {"~/.pub-cache/hosted", kAllowed},
        {"~/Documents/notes.txt", kAllowed},
        {"~/Nowhere/deeper/file", kAllowed},
        // ~/Library: its main folders, caches, and the boundaries of the personal-data entries.
        {"~/Library", kMain},
        {"~/Library/Caches", kLibraryMain},
        {"~/Library/Mail", kLibraryMain},
        {"~/Library/Caches/com.example", kAllowed},
        {"~/Library/Application Support/Foo", kAllowed},
        {"~/Library/Safari/History.db", kAllowed},
        {"~/Library/Cookies/Other.binarycookies", kAllowed},
        {"~/Library/Group Containers/group.com.apple.notes.other", kAllowed},
        {"~/Library/Mailbox/x", kAllowed},
        {"~/library/Mail/V10", kAllowed},  // the compare is exact: another folder on Linux
        {"~/Library/Mail/V10", personal("Mail")},
        {"~/Library/Mail/node_modules", personal("Mail")},  // before the rebuildable names
        {"~/Library/Photos/Libraries/x", personal("Photos")},
        {"~/Library/Mobile Documents/com~apple~CloudDocs/belge.pdf", personal("Mobile Documents")},
        // Media an editing project uses, its folders, and both forms of a linked path.
        {"~/Movies", kMain},
        {"~/Movies/p", kMedia},
        {"~/Movies/p/clip.mov", kMedia},
        {"~/Movies/p/../p", kMedia},
        {"~/Movies/p/other.mov", kAllowed},
        {"~/Movies/p2", kAllowed},
        {"~/Movies/q", kAllowed},
        {"~/Movies/real", kMedia},
        {"~/Movies/linked/r.mov", kMedia},  // only the resolved form is listed
        {"~/Movies/linked/w.mov", kMedia},  // only the written form is listed
        {"~/Code/web/node_modules", kMedia},  // before the rebuildable names
        // Repositories, rebuildable folders and dependency folders.
        {"~/Code/app", kGit},
        {"~/Work/wt", kGit},  // ".git" is a file in a linked work tree
        {"~/Work/store", kGit},  // a repository named like a rebuildable folder
        {"~/Code/app/node_modules/clone", kGit},  // a clone inside a dependency folder
        {"~/Work/clients", holdsGit("acme")},
        {"~/Work/clients/acme/src", kAllowed},
        {"~/Code/app/node_modules/left-pad", kAllowed},
        {"~/Code/app/node_modules/a/node_modules/b", kAllowed},
        {"~/Code/app/node_modules/left-pad/missing", kAllowed},
        {"~/Documents/eski/node_modules", kAllowed},
        // ".." and linked parents cannot lead out of the home folder.
        {"~/Projects/../Documents", kMain},
        {"~/Code/../../../../../../../../../../../etc", kOutside},
        {"~/..", kOutside},
        {"~/../u2/Documents", kOutside},
        {"@/Users/uX/Documents/a", kOutside},
        {"~/Code/ext/x", kOutside},
        {"~/Code/ext", kAllowed},  // the link itself, where it lies
        {"~/Code/inlink/clients", holdsGit("acme")},
        {"~/Code/tohome/Documents", kMain},
        {"~/Code/toLibrary/Mail/V10", personal("Mail")},
        // The temporary folder: its own direct entries only.
        {"@/var/tmp/job.tmp", kAllowed},
        {"@/var/tmp/session", kAllowed},
        {"@/var/tmp/missing.tmp", kOutside},
        {"@/var/tmp/a/b", kOutside},
        {"@/var/tmp", kOutside},
        {"@/var/tmpx/job", kOutside},
        // The macOS installer application, directly in the applications folder.
        {"@/sys/Applications/Install macOS Sonoma.app", kAllowed},
        {"@/sys/Applications/Install macOS Sonoma.app/Contents", kOutside},
        {"@/sys/Applications/Install macOS Sonoma.app/Contents/Install macOS Helper.app", kOutside},
        {"@/sys/Applications/Tools/Install macOS Ventura.app", kOutside},
        {"@/sys/Applications/Xcode.app", kOutside},
        // Elsewhere.
        {"/", kOutside},
        {"/etc", kOutside},
        {"/nonexistent-orbelle/a/b", kOutside},
        {"@/Volumes/Ext/data/x", kOutside},
        {"", kOutside},
    };
    for (const auto& entry : kPersonalLibraryData) {
        const bool nested = entry.find('/') != std::string::npos;
        rows.push_back({"~/Library/" + entry, nested ? personal(entry) : kLibraryMain});
        rows.push_back({"~/Library/" + entry + "/x", personal(entry)});
    }
    for (const auto& name : kRebuildable) {
        // Each holds a repository one level down, which only its name lets go.
        rows.push_back({"~/Code/app/" + name, kAllowed});
    }
    rows.insert(rows.end(), kLibraryRows.begin(), kLibraryRows.end());
    expectRows(guard(), rows);
}

TEST_F(SafetyGuardRules, TheTrashFolderIsAMainFolderButItsEntriesMayGo) {
    testfs::writeText(home / ".local/share/Trash/files/old.txt", "x");
    testfs::writeText(home / ".local/share/Trash/info/old.txt.trashinfo", "x");
    expectRows(guard(), {
                            {"~/.local/share/Trash", kMain},
                            {"~/.local/share/Trash/", kMain},
                            {"~/.local/share/Trash/files", kMain},
                            {"~/.local/share/Trash/info", kMain},
                            {"~/.local/share", kMain},
                            {"~/.local/share/Trash/files/old.txt", kAllowed},
                            {"~/.local/share/Trash/info/old.txt.trashinfo", kAllowed},
                            {"~/.local/share/other", kAllowed},
                        });
}

// The user's cache folder is where Linux tools keep what ~/Library/Caches holds on a Mac: the
// folder itself (or its $XDG_CACHE_HOME, for the process's own home) never goes, its entries
// may.
TEST_F(SafetyGuardRules, TheCacheFolderIsAMainFolderButItsEntriesMayGo) {
    testfs::makeDir(home / ".cache/pip/http");
    testfs::makeDir(home / ".xdg/cache/pip");
    expectRows(guard(), {
                            {"~/.cache", kMain},
                            {"~/.cache/", kMain},
                            {"~/.cache/pip", kAllowed},
                            {"~/.cache/pip/http", kAllowed},
                            {"~/.xdg/cache", kAllowed},  // only a folder like any other here
                        });
    const testfs::ScopedEnv ownHome("HOME", home.string());
    const testfs::ScopedEnv cacheVar("XDG_CACHE_HOME", (home / ".xdg/cache").string());
    expectRows(guard(), {
                            {"~/.xdg/cache", kMain},
                            {"~/.xdg", kMain},
                            {"~/.xdg/cache/pip", kAllowed},
                            {"~/.cache/pip", kAllowed},
                        });
}

TEST_F(SafetyGuardRules, TablesHoldTheirEntriesInOrder) {
    EXPECT_EQ(SafetyGuard::forbiddenLibrary(), kPersonalLibraryData);
    EXPECT_EQ(SafetyGuard::rebuildableNames(), std::set<std::string>(kRebuildable.begin(), kRebuildable.end()));
    EXPECT_EQ(SafetyGuard::topLevelCaches(), (std::set<std::string>{".pub-cache", ".expo", ".diffusionbee"}));
}

TEST_F(SafetyGuardRules, GuardsBuiltFromUnusualFolders) {
    fs::create_directory_symlink(home, root / "homelink");
    fs::create_directory_symlink(temp, root / "tmplink");
    testfs::makeDir(root / "Users/other");
    struct Case {
        const char* what;
        SafetyGuard guard;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"home reached through a link", SafetyGuard(root / "homelink", {}, temp),
         {{"@/homelink", kOutside},
          {"@/homelink/Documents", kMain},
          {"@/Users/u/Documents", kMain},
          {"@/homelink/Code/app", kGit},
          {"@/Users/u/Code/app", kGit},
          {"@/homelink/Projects/x", kAllowed},
          {"@/Users/u/Projects/x", kAllowed},
          {"@/homelink/Library/Mail/V10", personal("Mail")}}},
        {"home with a trailing slash", SafetyGuard(home.native() + "/", {}, temp),
         {{"~", kOutside}, {"~/Documents", kMain}, {"~/Projects/x", kAllowed}}},
        {"no referenced media", SafetyGuard(home, {}, temp), {{"~/Movies/p", kAllowed}, {"~/Movies/p/clip.mov", kAllowed}}},
        {"empty home", SafetyGuard("", {}, temp), {{"~/Projects/x", kOutside}, {"/etc/passwd", kOutside}}},
        {"home is the root", SafetyGuard("/", {}, temp), {{"/etc/passwd", kOutside}, {"~/Projects/x", kOutside}}},
        {"temp root through a link", SafetyGuard(home, {}, root / "tmplink"),
         {{"@/var/tmp/job.tmp", kAllowed}, {"@/tmplink/job.tmp", kAllowed}, {"@/tmplink/a/b", kOutside}}},
        {"temp root with a trailing slash", SafetyGuard(home, {}, temp.native() + "/"), {{"@/var/tmp/job.tmp", kAllowed}}},
        {"no temp root", SafetyGuard(home, {}, ""), {{"@/var/tmp/job.tmp", kOutside}}},
        {"temp root is the root", SafetyGuard(home, {}, "/"), {{"/etc", kOutside}, {"/tmp", kOutside}}},
        {"temp root holds the home", SafetyGuard(home, {}, root / "Users"),
         {{"@/Users/other", kOutside}, {"@/Users/uX", kOutside}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRows(c.guard, c.rows);
    }
}

// The desktop's own names for the personal folders are main folders like the English ones,
// also where they lie deeper in the home; their contents are not.
TEST_F(SafetyGuardRules, TheDesktopsPersonalFoldersAreMainFolders) {
    testfs::writeText(home / ".config/user-dirs.dirs",
                      "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\nXDG_DOCUMENTS_DIR=\"$HOME/Medya/Belgeler\"\n");
    testfs::makeDir(home / "Medya/Belgeler/tez");
    testfs::makeDir(home / "Videolar/proje");
    fs::create_directory_symlink(home / "Medya", home / "Projects/medya-link");
    expectRows(guard(), {
                            {"~/Videolar", kMain},
                            {"~/Medya/Belgeler", kMain},
                            {"~/Projects/medya-link/Belgeler", kMain},
                            {"~/Medya/Belgeler/tez", kAllowed},
                            {"~/Videolar/proje", kAllowed},
                            {"~/Medya", kMain},
                        });
}

// A temporary-folder setting is no licence: a TMPDIR pointed at a data disk or a backup
// folder must not turn the folders there into removable temporary entries. Only a folder made
// for temporary files (by its name, as the user's runtime folder, or as a tmpfs) is one.
TEST_F(SafetyGuardRules, OnlyAFolderMadeForTemporaryFilesLendsItsEntries) {
    const fs::path data = root / "data";
    if (SystemPaths::isMadeForTemporaryFiles(data)) GTEST_SKIP() << "the fixture itself lies on a tmpfs";
    const testfs::ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "run-u").string());
    const testfs::ScopedTmpfs ramdisk(root / "ramdisk", 1 << 20);
    struct Case {
        fs::path folder;
        Reason expected;
    };
    std::vector<Case> cases = {
        {data / "backup", kOutside}, {data / "Yedekler", kOutside}, {data / "tmpfiles", kOutside},
        {data / "Temp", kAllowed},   {data / ".TMP", kAllowed},     {data / "TMP", kAllowed},
        {root / "run-u", kAllowed},
    };
    if (ramdisk.mounted()) cases.push_back({root / "ramdisk", kAllowed});
    for (const auto& c : cases) {
        const fs::path entry = testfs::makeDir(c.folder / "2019-tez");
        EXPECT_EQ(SafetyGuard(home, {}, c.folder).check(entry), c.expected) << c.folder;
    }
}

// A temporary folder is judged by where it leads and by whose folder it is: a link named
// "tmp" that leads to a data folder, or a folder named tmp that is one of the user's base
// folders, lies in one, or holds the home, lends no entries; a link named otherwise that leads
// to a real temporary folder does. Each row is the TMPDIR the process was given.
TEST_F(SafetyGuardRules, ATemporaryFolderIsJudgedByWhereItLeadsAndWhoseFolderItIs) {
    const fs::path data = root / "data";
    if (SystemPaths::isMadeForTemporaryFiles(data)) GTEST_SKIP() << "the fixture itself lies on a tmpfs";
    testfs::makeDir(data / "Arsiv");
    testfs::makeDir(root / "srv/code/tmp");
    testfs::makeDir(root / "srv/code/app/tmp");
    fs::create_directory_symlink(data / "Arsiv", root / "tmp");     // a link named tmp to a data folder
    fs::create_directory_symlink(data / "Arsiv", root / "var/TMP");  // in any case
    fs::create_directory_symlink(temp, root / "scratch");            // a link to a real temporary folder
    fs::create_directory_symlink(root / "Users", testfs::makeDir(root / "usrtmp") / "tmp");
    const std::vector<fs::path> bases = {home / "Projects", root / "srv/code"};
    struct Case {
        fs::path tmpdir;
        Reason expected;
    };
    const std::vector<Case> cases = {
        {root / "tmp", kOutside},
        {root / "var/TMP", kOutside},
        {root / "scratch", kAllowed},
        {temp, kAllowed},
        {root / "srv/code/tmp", kOutside},      // inside a base folder
        {root / "srv/code", kOutside},          // a base folder itself
        {root / "usrtmp/tmp", kOutside},        // named tmp, leads to the folder holding the home
        {root / "Users", kOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir.string());
        const fs::path entry = testfs::makeDir(c.tmpdir / "2019-tez");
        const testfs::ScopedEnv tmpdir("TMPDIR", c.tmpdir.string());
        EXPECT_EQ(SafetyGuard::standard(home, bases).check(entry), c.expected);
        // The guard built without the base folders (the uninstaller's) judges the link alike.
        if (c.tmpdir != root / "srv/code/tmp" && c.tmpdir != root / "srv/code") {
            EXPECT_EQ(SafetyGuard(home, {}, Paths::resolveExistingPrefix(c.tmpdir)).check(entry), c.expected);
        }
        fs::remove_all(Paths::resolveExistingPrefix(c.tmpdir) / "2019-tez");
    }
}

// A bare repository (a backup or mirror) has no ".git" entry: HEAD, objects/ and refs/ say
// what it is, whatever its name or where it lies.
TEST_F(SafetyGuardRules, BareRepositoryIsARepository) {
    const auto bare = [&](const fs::path& p) {
        testfs::writeText(p / "HEAD", "ref: refs/heads/main\n");
        testfs::makeDir(p / "objects/pack");
        testfs::makeDir(p / "refs/heads");
    };
    bare(home / "Movies/Kanal/bolum-1/backup");
    bare(home / "Code/web/node_modules/mirror.git");
    bare(home / "Projects/tools/build");
    testfs::writeText(home / "Projects/half/HEAD", "x");  // a HEAD file alone is no repository
    testfs::makeDir(home / "Projects/half/objects");
    testfs::makeDir(home / "Projects/fake/HEAD");  // neither is a folder named HEAD
    testfs::makeDir(home / "Projects/fake/objects");
    testfs::makeDir(home / "Projects/fake/refs");
    expectRows(guard(), {
                            {"~/Movies/Kanal/bolum-1/backup", kGit},
                            {"~/Movies/Kanal/bolum-1", holdsGit("backup")},
                            {"~/Code/web/node_modules/mirror.git", kGit},
                            {"~/Projects/tools/build", kGit},
                            {"~/Projects/half", kAllowed},
                            {"~/Projects/fake", kAllowed},
                        });
}

// What the user protected is refused with its own reason, as written or reached through a
// link on either side, and so is every folder holding it.
TEST_F(SafetyGuardRules, UserProtectedPathsAreComparedResolved) {
    testfs::makeDir(root / "data/Work/secret/cache");
    testfs::makeDir(root / "data/Work/other");
    fs::create_directory_symlink(root / "data/Work", home / "Base");  // a linked base folder
    testfs::makeDir(home / "Projects/keep/cache");
    fs::create_directory_symlink(home / "Projects/keep", home / "Projects/keeplink");
    // A link inside a protected folder that leads elsewhere: what is reached through it is
    // still the protected folder's as written.
    testfs::makeDir(home / "Scratch/renders");
    fs::create_directory_symlink(home / "Scratch", home / "Projects/keep/scratch");
    const Reason kSettings = "ayarlarda korunuyor";
    const SafetyGuard g(home, {}, temp,
                        {(home / "Base/secret").native(), "~/Projects/keeplink/", "", "relative/ignored"});
    expectRows(g, {
                      {"~/Base/secret", kSettings},
                      {"~/Base/secret/cache", kSettings},
                      {"@/data/Work/secret/cache", kSettings},  // outside the home, still the user's word
                      {"~/Base", kSettings},                     // holds it
                      {"~/Base/other", kOutside},  // resolves outside the home
                      {"~/Projects/keep/cache", kSettings},
                      {"~/Projects/keeplink/cache", kSettings},
                      {"~/Projects/keep", kSettings},
                      {"~/Projects/other", kAllowed},
                      {"~/Projects/keep/scratch/renders", kSettings},
                      {"~/Projects/keeplink/scratch/renders", kSettings},
                      {"~/Scratch/renders", kAllowed},
                      {"~/relative/ignored", kAllowed},
                  });
}

// A protected folder is the folder the user means, whichever Unicode form the name was typed
// in and the disk keeps: "Çalışma" typed composed (as keyboards type it) protects the folder a
// tool stored decomposed ("C" + a combining cedilla ...), and the reverse, also through a
// link spelled in the other form. The guard's check before removal and the scan's own filter
// agree on every row.
TEST_F(SafetyGuardRules, AProtectedFolderTypedInOneUnicodeFormProtectsTheOther) {
    const std::string composed = "\u00C7al\u0131\u015Fma";       // Çalışma, NFC
    const std::string decomposed = "C\u0327al\u0131s\u0327ma";   // the same name, NFD
    ASSERT_NE(composed, decomposed);
    const Reason kSettings = "ayarlarda korunuyor";
    testfs::makeDir(home / "Projects" / decomposed / "cache");
    testfs::makeDir(home / "Projects" / composed / "cache");
    testfs::makeDir(root / "data/Arsiv/renders");
    fs::create_directory_symlink(root / "data/Arsiv", home / ("Bag\u0306lant\u0131"));  // Bağlantı, NFD on disk
    struct Case {
        std::string typed;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"~/Projects/" + composed + "/cache",
         {{"~/Projects/" + decomposed + "/cache", kSettings}, {"~/Projects/" + decomposed, kSettings},
          {"~/Projects/" + composed + "/cache", kSettings}, {"~/Projects/" + decomposed + "/cache/x", kSettings}}},
        {"~/Projects/" + decomposed,
         {{"~/Projects/" + composed + "/cache", kSettings}, {"~/Projects/" + composed, kSettings}}},
        {"~/Ba\u011Flant\u0131/renders",  // typed composed, reached where the link leads
         {{"@/data/Arsiv/renders", kSettings}, {"@/data/Arsiv", kSettings}}},
        {"~/Projects/Calisma", {{"~/Projects/" + decomposed + "/cache", kAllowed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        expectRows(SafetyGuard(home, {}, temp, {c.typed}), c.rows);
        const std::vector<fs::path> entries = ScanAll::protectedEntries({c.typed}, home);
        for (const auto& row : c.rows)
            EXPECT_EQ(ScanAll::isProtected(at(row.path), entries), row.expected.has_value()) << row.path;
    }
}

TEST_F(SafetyGuardRules, TempEntryOfAnotherUserIsRefused) {
    if (!testfs::runningAsRoot()) GTEST_SKIP() << "only root can give a file to another user";
    const auto theirs = testfs::writeText(temp / "their.sock", "x");
    ASSERT_EQ(::lchown(theirs.c_str(), 4242, 4242), 0);
    EXPECT_EQ(guard().check(theirs), kOutside);
    EXPECT_EQ(guard().check(temp / "job.tmp"), kAllowed);
}

TEST_F(SafetyGuardRules, JudgedPathIsStandardisedWithItsParentChainResolved) {
    const auto g = guard();
    EXPECT_EQ(g.judge(home / "Code/inlink/clients/acme/src").path, home / "Work/clients/acme/src");
    EXPECT_EQ(g.judge(home / "Code/ext").path, home / "Code/ext");  // the link stays the link
    EXPECT_EQ(g.judge(home.native() + "/Projects/./x/../Documents/").path, home / "Projects/Documents");
    EXPECT_EQ(g.judge(home / "Code/ext/x").path, root / "Volumes/Ext/data/x");
    EXPECT_EQ(g.judge(home / "Missing/deeper").path, home / "Missing/deeper");
}

// The git test of a folder's entries looks at the first 400 entries in listing order.
TEST_F(SafetyGuardRules, RepositoryBeyondTheFourHundredthEntryIsNotSeen) {
    const auto many = testfs::makeDir(home / "Archive/many");
    for (int i = 0; i < 401; ++i) testfs::makeDir(many / ("d" + std::to_string(i)));
    std::vector<std::string> order;
    DIR* dir = ::opendir(many.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") order.push_back(name);
    }
    ::closedir(dir);
    ASSERT_EQ(order.size(), 401u);

    testfs::makeDir(many / order[400] / ".git");
    EXPECT_EQ(guard().check(many), kAllowed);
    testfs::makeDir(many / order[399] / ".git");
    EXPECT_EQ(guard().check(many), holdsGit(order[399]));
}

// Switches the process to a Turkish locale (compiling one into the sandbox when the system
// has none installed) and restores the previous one on destruction.
class TurkishLocale {
public:
    TurkishLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr) return;
        const fs::path dir = fs::path(std::getenv("TMPDIR")) / "locales";
        fs::create_directories(dir);
        Shell::exec("/usr/bin/localedef", {"-i", "tr_TR", "-f", "UTF-8", (dir / "tr_TR.UTF-8").native()}, 120);
        ::setenv("LOCPATH", dir.c_str(), 1);
        std::setlocale(LC_ALL, "tr_TR.UTF-8");
    }
    ~TurkishLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    // True when "I" now lower-cases to the dotless "ı".
    static bool active() { return std::towlower(L'I') == L'\u0131'; }

private:
    std::string saved_;
};

TEST_F(SafetyGuardRules, LibrariesInAnyLetterCaseUnderATurkishLocale) {
    TurkishLocale turkish;
    if (!TurkishLocale::active()) GTEST_SKIP() << "no Turkish locale can be made here";
    expectRows(guard(), kLibraryRows);
}

}  // namespace
