// Which folders of a Linux home the base-folder entries lead to: the default entries match the
// home's own spelling in any case ("Developer" also the usual checkout folders), a typed entry
// only itself.
#include "engine/BaseFolders.h"

#include "TestFs.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(BaseFolders, DefaultEntriesFindTheHomesOwnSpellingsTypedOnesOnlyThemselves) {
    testfs::TempDir dir("home");
    const fs::path home = dir.path();
    for (const char* name : {"projects", "Projects", "Code", "dev", "Repos", "Workspace", "git", "Documents"})
        testfs::makeDir(home / name);
    testfs::makeDir(home / ".git");  // hidden: no base
    testfs::writeText(home / "src", "a file named like a base still exists");
    std::error_code ec;
    fs::create_directory_symlink(home / "Code", home / "developer", ec);
    ASSERT_FALSE(ec);

    struct Case {
        std::string entry;
        std::vector<fs::path> bases;
    };
    const Case cases[] = {
        {"Projects", {home / "Projects", home / "projects"}},  // the entry's own spelling first
        {"code", {home / "Code"}},
        {"Developer", {home / "Repos", home / "Workspace", home / "dev", home / "developer", home / "git"}},
        {"src", {home / "src"}},
        {"Documents", {home / "Documents"}},
        {"Desktop", {}},
        {"dev", {home / "dev"}},   // typed by the user: taken as typed
        {"Dev", {}},               // ... and never in another case
        {"repos", {}},
        {"~/Workspace", {home / "Workspace"}},
        {home.string() + "/Repos/", {home / "Repos"}},
        {"/nonexistent/Projects", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(BaseFolders::resolve(c.entry, home), c.bases) << c.entry;

    const std::vector<fs::path> all = BaseFolders::resolveAll({"code", "Desktop", "Projects"}, home);
    EXPECT_EQ(all, (std::vector<fs::path>{home / "Code", home / "Projects", home / "projects"}));
}

// A Turkish desktop's documents and desktop folders are the default entries' folders too.
TEST(BaseFolders, DocumentsAndDesktopAlsoLeadToTheDesktopsOwnFolders) {
    testfs::TempDir dir("home");
    const fs::path home = dir.path();
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\nXDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n");
    for (const char* name : {"Belgeler", "Masaüstü", "Documents"}) testfs::makeDir(home / name);
    EXPECT_EQ(BaseFolders::resolve("Documents", home), (std::vector<fs::path>{home / "Documents", home / "Belgeler"}));
    EXPECT_EQ(BaseFolders::resolve("Desktop", home), std::vector<fs::path>{home / "Masaüstü"});
    EXPECT_EQ(BaseFolders::resolve("Belgeler", home), std::vector<fs::path>{home / "Belgeler"});
}

// A typed base folder is the folder the user means in either Unicode form: "Çalışma" typed
// composed finds the folder a tool stored decomposed, and the reverse, at any depth.
TEST(BaseFolders, ATypedFolderIsFoundInEitherUnicodeForm) {
    testfs::TempDir dir("home");
    const fs::path home = dir.path();
    const std::string composed = "\u00C7al\u0131\u015Fma";
    const std::string decomposed = "C\u0327al\u0131s\u0327ma";
    testfs::makeDir(home / decomposed / "Projeler");
    testfs::makeDir(home / "Kod" / composed);
    const std::pair<std::string, std::vector<fs::path>> cases[] = {
        {composed, {home / decomposed}},
        {"~/" + composed + "/Projeler", {home / decomposed / "Projeler"}},
        {home.string() + "/Kod/" + decomposed, {home / "Kod" / composed}},
        {"Calisma", {}},
    };
    for (const auto& [entry, bases] : cases) EXPECT_EQ(BaseFolders::resolve(entry, home), bases) << entry;
}

}  // namespace
