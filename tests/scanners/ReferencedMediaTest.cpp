// Media paths that editing projects reference: which project files are read, what the path
// pattern finds in them, and the test whether a path is, or holds, a referenced one.
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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
        // Not found: escaped slashes, another user's home, a longer home-like name, the home
        // folder without anything below it.
        "\"" + escapedSlashes(h + "/Movies/escaped.mov") + "\"\n"
        "\"" + (root / "Users/other/Movies/x.mov").native() + "\"\n"
        "\"" + h + "X/a.mov\"\n"
        "\"" + h + "\" \"" + h + "/\"\n";
    testfs::writeText(home / kCapCut / "p1/draft_content.json", text);
    EXPECT_EQ(referenced(home), (PathSet{h + "/Movies/p/clip.mov", h + "/Movies/after", h + "/Movies/My Clip.mov",
                                         h + "/Movies/trail", h + "/Movies/a", h + "/Movies/line end",
                                         h + "/Movies/bad%zz.mov", h + "/Movies/%FF.mov", h + "/Movies/back"}));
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
        {"Documents/elsewhere.fcpxml", false},
    };
    PathSet expected;
    int n = 0;
    for (const auto& f : files) {
        const std::string quoted = h + "/Movies/media/" + std::to_string(n++) + ".mov";
        testfs::writeText(home / f.rel, "\"" + quoted + "\"");
        if (f.read) expected.insert(quoted);
    }
    EXPECT_EQ(referenced(home), expected);
}

TEST_F(ReferencedMedia, ProjectFolderSizeLimitAndUnlimitedInterchangeFiles) {
    const auto sized = [&](const fs::path& file, const std::string& quoted, std::uintmax_t size) {
        testfs::writeText(file, "\"" + quoted + "\"");
        fs::resize_file(file, size);  // the rest is a hole
    };
    sized(home / kCapCut / "a/draft_content.json", h + "/Movies/limit.mov", 59'999'999);
    sized(home / kCapCut / "b/draft_content.json", h + "/Movies/over.mov", 60'000'000);
    sized(home / "Movies/Edits/p/over.json", h + "/Movies/edits-over.mov", 60'000'000);
    sized(home / "Movies/long/huge.fcpxml", h + "/Movies/huge.mov", 61'000'000);
    EXPECT_EQ(referenced(home), (PathSet{h + "/Movies/limit.mov", h + "/Movies/huge.mov"}));
}

TEST_F(ReferencedMedia, TextThatIsNotUtf8IsReadAsLatin1) {
    const fs::path mueller = testfs::makeDir(root / "Users/m\xC3\xBCller");  // "müller" in UTF-8
    const std::string m = mueller.native();
    std::string latin1Home = m.substr(0, m.size() - 7) + "m\xFCller";
    testfs::writeText(mueller / kCapCut / "p/draft_content.json",
                      "\"" + latin1Home + "/Movies/caf\xE9.mov\" \xFF");
    EXPECT_EQ(referenced(mueller), PathSet{m + "/Movies/caf\xC3\xA9.mov"});
}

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
    EXPECT_EQ(PathSet(found.begin(), found.end()),
              (PathSet{h + "/Movies/across-the-border.mov", h + "/Movies/prefix split.mov",
                       h + "/Movies/g\xC3\xB6rsel.mov", h + "/Movies/at-the-end.mov"}));
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 20L << 20) << "the file was held in memory";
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
    EXPECT_EQ(referenced(home), PathSet{h + "/Movies/after.mov"});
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
