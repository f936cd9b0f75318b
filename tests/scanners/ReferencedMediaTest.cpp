// Media paths that editing projects reference: which project files are read, what the path
// pattern finds in them, and the test whether a path is, or holds, a referenced one.
#include "engine/Scanner.h"

#include "ScannerWorld.h"
#include "TestFs.h"

#include "platform/ScopedUnlistable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using PathSet = std::set<std::string>;

PathSet referenced(const fs::path& home) {
    const auto list = Scanner{home}.referencedMediaPaths();
    return PathSet(list.begin(), list.end());
}

const char* const kCapCut = "Movies/CapCut/User Data/Projects";

std::string escapedSlashes(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

class ReferencedMedia : public ::testing::Test {
protected:
    testfs::TempDir root{"media"};
    fs::path home = testfs::makeDir(root / "Users/u");
    std::string h = home.native();
};

TEST_F(ReferencedMedia, PatternFindsQuotedPathsBelowTheHomeFolderOnly) {
    testfs::makeDir(root / "Users/other");
    const std::string text =
        "{\"path\":\"" + h + "/Movies/p/clip.mov\",\"next\":\"" + h + "/Movies/after\"}\n"
        "<asset src=\"file://" + h + "/Movies/My%20Clip.mov\"/>\n"
        "\"" + h + "/Movies/trail///\"\n"
        "\"" + h + "/Movies/a<b>c\"\n"
        "plain " + h + "/Movies/line end\nnext line\n"
        "file://" + h + "/Movies/bad%zz.mov\"\n"
        "file://" + h + "/Movies/%FF.mov\"\n"
        "\"" + h + "/Movies/back\\slash\"\n"
        // Not found: another user's home, a longer home-like name, the home folder without
        // anything below it.
        "\"" + escapedSlashes(h + "/Movies/escaped.mov") + "\"\n"
        "\"" + (root / "Users/other/Movies/x.mov").native() + "\"\n"
        "\"" + h + "X/a.mov\"\n"
        "\"" + h + "\" \"" + h + "/\"\n";
    testfs::writeText(home / kCapCut / "p1/draft_content.json", text);
    // Read as JSON, the escaped slashes and the whole string "a<b>c" are found too.
    EXPECT_EQ(referenced(home), (PathSet{h + "/Movies/p/clip.mov", h + "/Movies/after", h + "/Movies/My Clip.mov",
                                         h + "/Movies/trail", h + "/Movies/a", h + "/Movies/line end",
                                         h + "/Movies/bad%zz.mov", h + "/Movies/%FF.mov", h + "/Movies/back",
                                         h + "/Movies/back\\slash", h + "/Movies/a<b>c", h + "/Movies/escaped.mov"}));
}

TEST_F(ReferencedMedia, HomeFolderNameIsLiteralText) {
    // Pattern characters in the home path match only themselves.
    const fs::path odd = testfs::makeDir(root / "Users/u.(x)+[y]{2}$^|*?");
    const std::string o = odd.native();
    std::string lookalike = o;
    lookalike[lookalike.find('.')] = 'Q';
    testfs::writeText(odd / kCapCut / "p/draft_info.json",
                      "\"" + o + "/Movies/a.mov\" \"" + lookalike + "/Movies/b.mov\"");
    EXPECT_EQ(referenced(odd), PathSet{o + "/Movies/a.mov"});
}

TEST_F(ReferencedMedia, LinkedPathsAppearWrittenAndResolved) {
    testfs::writeText(home / "Media/real/clip.mov", "x");
    testfs::makeDir(home / "Movies");
    fs::create_directory_symlink(home / "Media/real", home / "Movies/link");
    testfs::writeText(home / kCapCut / "p/draft_content.json",
                      "\"" + h + "/Movies/link/clip.mov\" \"" + h + "/Movies/link/new.mov\"");
    EXPECT_EQ(referenced(home), (PathSet{h + "/Movies/link/clip.mov", h + "/Media/real/clip.mov",
                                         h + "/Movies/link/new.mov", h + "/Media/real/new.mov"}));
}

TEST_F(ReferencedMedia, WhichProjectFilesAreRead) {
    struct File {
        const char* rel;
        bool read;
    };
    const File files[] = {
        {"Movies/CapCut/User Data/Projects/a/draft_content.json", true},
        {"Movies/CapCut/User Data/Projects/b/deep/draft_info.json", true},
        {"Movies/CapCut/User Data/Projects/.hidden/draft_meta_info.json", true},
        {"Movies/CapCut/User Data/Projects/c/Draft_content.json", false},
        {"Movies/CapCut/User Data/Projects/c/draft_content.json.bak", false},
        {"Movies/CapCut/User Data/Projects/c/other.json", false},
        {"Movies/CapCut/cache.fcpxml", false},
        {"Movies/Edits/p/X.PLIST", true},
        {"Movies/Edits/p/timeline.json", true},
        {"Movies/Edits/p/sub/edit.xml", true},
        {"Movies/Edits/p/cut.fcpxml", true},
        {"Movies/Edits/p/notes.txt", false},
        {"Movies/Kanal/bolum/final.fcpxml", true},
        {"Movies/Kanal/bolum/UPPER.FCPXML", true},
        {"Movies/.hidden/x.fcpxml", true},
        {"Movies/Kanal/node_modules/x.fcpxml", false},
        {"Movies/Kanal/.git/y.fcpxml", false},
        {"Movies/Kanal/plain.xml", false},
        {"Documents/elsewhere.fcpxml", true},
        {"Desktop/cut.kdenlive", true},
        {"Documents/notes.xml", false},
    };
    int n = 0;
    for (const auto& f : files) testfs::writeText(home / f.rel, "\"" + h + "/Movies/media/" + std::to_string(n++) + ".mov\"");
    const PathSet found = referenced(home);
    n = 0;
    for (const auto& f : files)
        EXPECT_EQ(found.count(h + "/Movies/media/" + std::to_string(n++) + ".mov"), f.read ? 1u : 0u) << f.rel;
}

// Every project file is streamed, so none is too large to read, and a project file that is a
// link is read at its target.
TEST_F(ReferencedMedia, LargeAndLinkedProjectFilesAreRead) {
    const auto sized = [&](const fs::path& file, const std::string& quoted, std::uintmax_t size) {
        testfs::writeText(file, "\"" + quoted + "\"");
        fs::resize_file(file, size);  // the rest is a hole
    };
    sized(home / kCapCut / "a/draft_content.json", h + "/Movies/limit.mov", 59'999'999);
    sized(home / kCapCut / "b/draft_content.json", h + "/Movies/over.mov", 60'000'000);
    sized(home / "Movies/Edits/p/over.json", h + "/Movies/edits-over.mov", 60'000'000);
    sized(home / "Movies/long/huge.fcpxml", h + "/Movies/huge.mov", 61'000'000);
    const fs::path external = testfs::writeText(root / "ext/cut.fcpxml", "<a src=\"" + h + "/Movies/linked.mov\"/>");
    fs::create_symlink(external, home / "Movies/long/cut.fcpxml");
    fs::create_symlink(external, home / kCapCut / "a/draft_info.json");
    EXPECT_EQ(referenced(home), (PathSet{h + "/Movies/limit.mov", h + "/Movies/over.mov", h + "/Movies/edits-over.mov",
                                         h + "/Movies/huge.mov", h + "/Movies/linked.mov"}));
}

TEST_F(ReferencedMedia, TextThatIsNotUtf8IsReadAsLatin1) {
    const fs::path mueller = testfs::makeDir(root / "Users/m\xC3\xBCller");  // "müller" in UTF-8
    const std::string m = mueller.native();
    std::string latin1Home = m.substr(0, m.size() - 7) + "m\xFCller";
    testfs::writeText(mueller / kCapCut / "p/draft_content.json",
                      "\"" + latin1Home + "/Movies/caf\xE9.mov\" \xFF");
    EXPECT_EQ(referenced(mueller), PathSet{m + "/Movies/caf\xC3\xA9.mov"});
}

// A project names a file the way its format writes text; the path is found decoded.
TEST_F(ReferencedMedia, ProjectTextIsDecodedBeforeMatching) {
    const std::string m = h + "/Movies/";
    struct Row {
        const char* file;
        std::string text;
        std::string expected;  // below ~/Movies
    };
    const std::vector<Row> rows = {
        {"Movies/CapCut/User Data/Projects/a/draft_content.json",
         "{\"path\":\"" + escapedSlashes(m + "slashes.mov") + "\"}", "slashes.mov"},
        {"Movies/CapCut/User Data/Projects/b/draft_content.json", "{\"p\":\"" + m + "\\u00fcber.mov\"}", "\xC3\xBC" "ber.mov"},
        {"Movies/CapCut/User Data/Projects/c/draft_info.json", "{\"p\":\"" + m + "\\ud83c\\udfac clip.mov\"}",
         "\xF0\x9F\x8E\xAC clip.mov"},
        {"Movies/CapCut/User Data/Projects/d/draft_meta_info.json", "{\"p\":\"" + m + "say \\\"hi\\\".mov\"}",
         "say \"hi\".mov"},
        {"Movies/CapCut/User Data/Projects/e/draft_content.json", "{\"p\":\"" + m + "back\\\\slash.mov\"}",
         "back\\slash.mov"},
        {"Movies/Kanal/a.fcpxml", "<asset src=\"file://" + m + "Tom%20&amp;%20Jerry.mov\"/>", "Tom & Jerry.mov"},
        {"Movies/Kanal/b.fcpxml", "<asset src=\"" + m + "d&#252;n &#xFC;.mov\"/>", "d\xC3\xBCn \xC3\xBC.mov"},
        {"Movies/Kanal/c.fcpxml", "<asset src='" + m + "it&apos;s &lt;1&gt;.mov'/>", "it's <1>.mov"},
        {"Movies/Kanal/d.fcpxml", "<asset src=\"file://localhost" + m + "g%C3%B6r%C3%BCnt%C3%BC.mov\"/>",
         "g\xC3\xB6r\xC3\xBCnt\xC3\xBC.mov"},
        {"Movies/Kanal/e.fcpxml", "<a><![CDATA[" + m + "cdata &amp;.mov]]></a>", "cdata &amp;.mov"},
        {"Movies/Edits/p/t.plist", "<plist><string>" + m + "plist &amp; list.mov</string></plist>",
         "plist & list.mov"},
        {"Movies/Kanal/f.fcpxml", "<a>\n    ~/Movies/tilde clip.mov\n  </a>", "tilde clip.mov"},
        {"Movies/CapCut/User Data/Projects/f/draft_content.json", "{\"p\":\"~\\/Movies\\/tilde.json.mov\"}",
         "tilde.json.mov"},
    };
    for (const auto& r : rows) testfs::writeText(home / r.file, r.text);
    const PathSet found = referenced(home);
    for (const auto& r : rows) EXPECT_EQ(found.count(m + r.expected), 1u) << r.file;
}

// A binary property list stores a name with "ü" as UTF-16: only its decoded form tells.
TEST_F(ReferencedMedia, BinaryPropertyListsAreReadDecoded) {
    const std::string path = h + "/Movies/d\xC3\xBCn.mov";
    writePlist(home / "Movies/Edits/p/project.plist", {{"media", path}, {"url", "file://" + h + "/Movies/a%20b.mov"}},
               true);
    ASSERT_EQ(testfs::readText(home / "Movies/Edits/p/project.plist").rfind("bplist00", 0), 0u);
    const PathSet found = referenced(home);
    EXPECT_EQ(found.count(path), 1u);
    EXPECT_EQ(found.count(h + "/Movies/a b.mov"), 1u);
}

TEST_F(ReferencedMedia, HomeReachedThroughLinksOnEitherSide) {
    // HOME is a link to the real folder; the projects name the real path, the linked one, or
    // a link outside the home that leads into it.
    const fs::path linkedHome = root / "home-link";
    fs::create_directory_symlink(home, linkedHome);
    const fs::path outside = testfs::makeDir(root / "mnt");
    testfs::makeDir(home / "Movies/media");
    fs::create_directory_symlink(home / "Movies/media", outside / "media");
    const std::string l = linkedHome.native();
    testfs::writeText(home / kCapCut / "p/draft_content.json",
                      "{\"a\":\"" + h + "/Movies/media/real.mov\",\"b\":\"" + l + "/Movies/media/linked.mov\"," +
                          "\"c\":\"" + (outside / "media/outside.mov").native() + "\"}");
    for (const fs::path& given : {home, linkedHome}) {
        const auto list = Scanner{given}.referencedMediaPaths();
        const PathSet found(list.begin(), list.end());
        for (const char* name : {"real.mov", "linked.mov", "outside.mov"})
            EXPECT_EQ(found.count(h + "/Movies/media/" + name), 1u) << name << " with home " << given;
        // Another user's path through no link stays out.
        EXPECT_EQ(found.count((root / "Users/other/x.mov").native()), 0u);
    }
}

TEST_F(ReferencedMedia, ProjectsOfEveryKindInEveryWalkedFolder) {
    const fs::path work = testfs::makeDir(root / "Work");  // a configured base outside the home
    struct Row {
        fs::path file;
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {home / "Documents/cut.fcpxml", "<asset src=\"file://" + h + "/Movies/doc.mov\"/>", {h + "/Movies/doc.mov"}},
        {home / "Desktop/x/draft_content.json", "{\"p\":\"" + h + "/Desktop/x/clip.mov\"}", {h + "/Desktop/x/clip.mov"}},
        {work / "edit.kdenlive",
         "<mlt root=\"" + h + "/Videos/proj\"><producer><property name=\"resource\">clips/a.mp4</property>"
         "<property name=\"kdenlive:originalurl\">" + h + "/Videos/abs.mp4</property></producer></mlt>",
         {h + "/Videos/proj/clips/a.mp4", h + "/Videos/abs.mp4"}},
        {home / "Videos/shot/edit.mlt",
         "<mlt><chain><property name=\"resource\">footage/b&amp;c.mp4</property>"
         "<property name=\"warp_resource\">../ext/d.mp4</property><property name=\"mlt_service\">avformat</property>"
         "</chain></mlt>",
         {h + "/Videos/shot/footage/b&c.mp4", h + "/Videos/ext/d.mp4"}},
    };
    for (const auto& r : rows) testfs::writeText(r.file, r.text);
    // A folder outside the usual ones is walked only when it is a base.
    const auto list = Scanner{home}.referencedMediaPaths({work});
    const PathSet found(list.begin(), list.end());
    for (const auto& r : rows)
        for (const auto& e : r.expected) EXPECT_EQ(found.count(e), 1u) << r.file << " → " << e;
    EXPECT_EQ(found.count(h + "/Videos/shot/avformat"), 0u);
    EXPECT_EQ(referenced(home).count(h + "/Videos/abs.mp4"), 0u) << "bases are walked only when given";
}

// The Linux editors' projects: OpenShot (JSON), Pitivi and Olive (XML), each decoded, with
// paths relative to the project file's folder resolved against it.
TEST_F(ReferencedMedia, ProjectsOfTheLinuxEditorsProtectTheirMedia) {
    struct Row {
        fs::path file;
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {home / "Videos/vlog/vlog.osp",
         "{\"files\":[{\"path\":\"clips/a \\u00e7ekim.mp4\"},{\"path\":\"../shared/b.mp4\"},"
         "{\"path\":\"" + h + "/Music/c.wav\"}],\"title\":\"Vlog\"}",
         {h + "/Videos/vlog/clips/a çekim.mp4", h + "/Videos/shared/b.mp4", h + "/Music/c.wav"}},
        {home / "Documents/pitivi/cut.xges",
         "<ges><timeline><asset id=\"file://" + h + "/Videos/raw/take%201.mov\" extractable-type-name=\"GESUriClip\"/>"
         "<asset id=\"takes/t2.mov\"/></timeline></ges>",
         {h + "/Videos/raw/take 1.mov", h + "/Documents/pitivi/takes/t2.mov"}},
        {home / "Desktop/olive/edit.ove",
         "<olive><project><footage><url>" + h + "/Desktop/olive/intro&amp;outro.mp4</url></footage>"
         "<footage><url>media/logo.png</url></footage></project></olive>",
         {h + "/Desktop/olive/intro&outro.mp4", h + "/Desktop/olive/media/logo.png"}},
    };
    for (const auto& r : rows) testfs::writeText(r.file, r.text);
    const auto refs = Scanner{home}.mediaReferences({});
    const PathSet found(refs.paths.begin(), refs.paths.end());
    for (const auto& r : rows)
        for (const auto& e : r.expected) EXPECT_EQ(found.count(e), 1u) << r.file << " → " << e;
    EXPECT_EQ(found.count(h + "/Videos/vlog/Vlog"), 0u);  // a title is no file name
    EXPECT_TRUE(refs.complete);
}

// Projects in the desktop's videos folder (~/Videolar on a Turkish desktop), in project folders
// reached through a link (to another disk, say), and not lost to a link that loops.
TEST_F(ReferencedMedia, ProjectsInTheVideosFolderAndBehindLinksAreRead) {
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\n");
    testfs::writeText(home / "Videolar/kanal/edit.kdenlive", "<mlt><property name=\"resource\">" + h +
                                                                 "/Videolar/kanal/ham/a.mp4</property></mlt>");
    testfs::writeText(root / "disk/projeler/film/cut.fcpxml", "<asset src=\"file://" + h + "/Movies/b.mov\"/>");
    fs::create_directories(home / "Documents");
    fs::create_directory_symlink(root / "disk/projeler", home / "Documents/projeler");
    fs::create_directory_symlink(home / "Documents", home / "Documents/loop");
    const auto refs = Scanner{home}.mediaReferences({});
    const PathSet found(refs.paths.begin(), refs.paths.end());
    EXPECT_EQ(found.count(h + "/Videolar/kanal/ham/a.mp4"), 1u);
    EXPECT_EQ(found.count(h + "/Movies/b.mov"), 1u);
    EXPECT_TRUE(refs.complete);
}

// A search that could not read everything says so, so that nothing it may have missed is
// offered: a walk cut at its entry cap, a project file cut short or broken, a folder or a
// project file it may not read.
TEST_F(ReferencedMedia, ASearchThatCouldNotReadEverythingSaysSo) {
    testfs::writeText(home / "Movies/kanal/edit.kdenlive", "<mlt><property name=\"resource\">a.mp4</property></mlt>");
    ASSERT_TRUE(Scanner{home}.mediaReferences({}).complete);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"cap", [&] {
             for (int i = 0; i < 30; ++i) testfs::writeText(home / "Documents/notlar" / (std::to_string(i) + ".txt"), "x");
         }},
        {"cut project",
         [&] { testfs::writeText(home / "Desktop/yarim.kdenlive", "<mlt><property name=\"resource\">b.m"); }},
        {"cut JSON project", [&] { testfs::writeText(home / "Desktop/yarim.osp", "{\"path\":\"b.mp4"); }},
        {"unlistable folder", [&] { testfs::makeDir(home / "Documents/kilitli"); }},
        {"unreadable project", [&] {
             testfs::writeText(home / "Documents/gizli.mlt", "<mlt/>");
             ::chmod((home / "Documents/gizli.mlt").c_str(), 0);
         }},
    };
    for (const auto& [what, make] : cases) {
        if (testfs::runningAsRoot() && what == "unreadable project") continue;  // root reads every file
        fs::remove_all(home / "Documents");
        fs::remove_all(home / "Desktop");
        make();
        // The folder fails to list at the directory layer, as for a user without the right to
        // read it, also when the tests run as root.
        const Directory::ScopedUnlistable locked({home / "Documents/kilitli"});
        const Scanner::ScopedVideoWalkCap cap(what == "cap" ? 20 : 800'000);
        EXPECT_FALSE(Scanner{home}.mediaReferences({}).complete) << what;
    }
    // A folder below the base folders counts alike.
    fs::remove_all(home / "Documents");
    testfs::makeDir(home / "Projeler/kanal/kilitli");
    const Directory::ScopedUnlistable locked({home / "Projeler/kanal/kilitli"});
    EXPECT_FALSE(Scanner{home}.mediaReferences({home / "Projeler"}).complete);
}

// Under the address and thread sanitizers the resident size also counts shadow memory and
// freed blocks held in quarantine, so its peak says nothing about what the scanner kept.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool residentSizeIsTheProgramsOwn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool residentSizeIsTheProgramsOwn = false;
#else
constexpr bool residentSizeIsTheProgramsOwn = true;
#endif
#else
constexpr bool residentSizeIsTheProgramsOwn = true;
#endif

// Memory the process has touched at its peak since the mark was reset, in bytes.
long peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long kb = 0;
        if (key == "VmHWM:" && status >> kb) return kb * 1024;
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

TEST_F(ReferencedMedia, LargeProjectFileIsStreamedAcrossChunkBorders) {
    const fs::path file = home / "Movies/big/project.fcpxml";
    fs::create_directories(file.parent_path());
    const std::string filler(4096, 'a');
    const std::string straddle = "\"" + h + "/Movies/across-the-border.mov\"";
    const std::string prefixed = "\"file://" + h + "/Movies/prefix%20split.mov\"";
    const std::string wide = "\"" + h + "/Movies/g\xC3\xB6rsel.mov\"";  // UTF-8 split at a border
    {
        std::ofstream out(file, std::ios::binary);
        const std::uintmax_t mib = 1 << 20;
        std::uintmax_t written = 0;
        const auto pad = [&](std::uintmax_t to) {
            while (written < to) {
                const auto n = std::min<std::uintmax_t>(filler.size(), to - written);
                out.write(filler.data(), static_cast<std::streamsize>(n));
                written += n;
            }
        };
        const auto put = [&](const std::string& s) {
            out.write(s.data(), static_cast<std::streamsize>(s.size()));
            written += s.size();
        };
        pad(mib - 10);
        put(straddle);
        pad(2 * mib - 3);
        put(prefixed);
        pad(3 * mib - 1);
        put("\xC3\xA9");  // "é" cut by the border
        pad(7 * mib - static_cast<std::uintmax_t>(wide.find("\xC3\xB6")) - 1);
        put(wide);
        pad(50 * mib);
        put("\"" + h + "/Movies/at-the-end.mov\"");
    }
    ASSERT_GE(fs::file_size(file), 50u << 20);

    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from the present size
    const long before = peakResidentBytes();
    const auto found = referenced(home);
    const long peak = peakResidentBytes();
    for (const std::string name : {"across-the-border.mov", "prefix split.mov", "g\xC3\xB6rsel.mov", "at-the-end.mov"})
        EXPECT_EQ(found.count(h + "/Movies/" + name), 1u) << name;
    for (const auto& path : found) EXPECT_LT(path.size(), 4097u);
    if (residentSizeIsTheProgramsOwn) {
        ASSERT_GT(before, 0);
        EXPECT_LT(peak - before, 20L << 20) << "the file was held in memory";
    }
}

TEST_F(ReferencedMedia, AnEndlessPathIsDroppedAndTheSearchGoesOn) {
    const fs::path file = home / "Movies/x/runaway.fcpxml";
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        out << "\"" << h << "/Movies/";
        const std::string run(1 << 16, 'z');
        for (int i = 0; i < 40; ++i) out << run;  // 2.5 MiB without an end
        out << "\" \"" << h << "/Movies/after.mov\"";
    }
    const PathSet found = referenced(home);
    EXPECT_EQ(found.count(h + "/Movies/after.mov"), 1u);
    for (const auto& path : found) EXPECT_LT(path.size(), 4097u);
}

TEST_F(ReferencedMedia, NothingToReadGivesNothing) {
    EXPECT_TRUE(referenced(home).empty());
    testfs::makeDir(home / "Movies/Kanal");
    // A pipe that carries a project file's name is not opened for reading.
    ASSERT_EQ(::mkfifo((home / "Movies/Kanal/pipe.fcpxml").c_str(), 0600), 0);
    testfs::makeDir(home / "Movies/Kanal/folder.fcpxml");
    EXPECT_TRUE(referenced(home).empty());
}

TEST(IsReferenced, FolderHoldingAReferenceIsReferencedButNotItsContents) {
    testfs::TempDir dir;
    const auto movies = testfs::makeDir(dir / "Movies");
    const auto p = testfs::makeDir(movies / "p");
    fs::create_directory_symlink(p, movies / "plink");
    const std::string clip = (p / "clip.mov").native();
    const struct {
        fs::path path;
        std::vector<std::string> refs;
        bool expected;
    } cases[] = {
        {p, {clip}, true},
        {p, {p.native()}, true},
        {p / "", {clip}, true},
        {p, {(movies / "p2/clip.mov").native()}, false},
        {p, {movies.native()}, false},
        {p / "clip.mov/inner", {clip}, false},
        {movies / "plink", {clip}, true},
        {p, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scanner::isReferenced(c.path, c.refs), c.expected) << c.path << " refs " << c.refs.size();
}

}  // namespace
