#include "platform/UserDirs.h"
#include "platform/Paths.h"

#include "TestFs.h"

#include <gtest/gtest.h>

namespace {

// The videos and documents folders a fake home's user-dirs.dirs gives.
std::pair<std::string, std::string> videosAndDocuments(const fs::path& home, const std::string& file) {
    testfs::writeText(home / ".config/user-dirs.dirs", file);
    const UserDirs dirs = UserDirs::of(home);
    return {Paths::relativeToHome(dirs.videos, home), Paths::relativeToHome(dirs.documents, home)};
}

}  // namespace

// A localised desktop keeps its folders under other names; a line that would make the home
// itself, or a place outside it, a personal folder is ignored in favour of the English default.
TEST(UserDirs, LocalisedNamesCountOnlyInsideTheHome) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "home");
    const std::string h = home.string();
    struct Case {
        std::string file;
        const char* videos;
        const char* documents;
    };
    const Case cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Videolar\"\nXDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n",
         "Videolar", "Belgeler"},
        {"XDG_VIDEOS_DIR=\"${HOME}/Medya/Videolar/\"\n", "Medya/Videolar", "Documents"},
        {"  XDG_VIDEOS_DIR=\"" + h + "/Filmler\"  # absolute\n", "Filmler", "Documents"},
        {"XDG_VIDEOS_DIR=\"$HOME/Film \\\"arşiv\\\"\"\n", "Film \"arşiv\"", "Documents"},
        // Disabled folder ("$HOME/"), the home's parent, a folder outside, another variable,
        // an unquoted or unterminated value: the defaults.
        {"XDG_VIDEOS_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n", "Videos", "Documents"},
        {"XDG_VIDEOS_DIR=\"$HOME/../elsewhere\"\nXDG_DOCUMENTS_DIR=\"/srv/data\"\n", "Videos", "Documents"},
        {"XDG_VIDEOS_DIR=\"$HOMEX/v\"\nXDG_DOCUMENTS_DIR=\"$OTHER/d\"\n", "Videos", "Documents"},
        {"XDG_VIDEOS_DIR=$HOME/v\nXDG_DOCUMENTS_DIR=\"$HOME/d\n", "Videos", "Documents"},
        {"#XDG_VIDEOS_DIR=\"$HOME/v\"\nXDG_VIDEOS_DIR_X=\"$HOME/w\"\n", "Videos", "Documents"},
        {"", "Videos", "Documents"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videosAndDocuments(home, c.file), std::make_pair(std::string(c.videos), std::string(c.documents)))
            << c.file;
}

TEST(UserDirs, WithoutTheFileEveryFolderHasItsEnglishName) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "home");
    std::vector<std::string> names;
    for (const fs::path& p : UserDirs::of(home).all()) names.push_back(Paths::relativeToHome(p, home));
    EXPECT_EQ(names, (std::vector<std::string>{"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"}));
}

// The configuration variable moves the file for the process's own home only; another home (a
// fake one, the self-test's) reads its own .config.
TEST(UserDirs, ConfigHomeVariableCountsOnlyForTheOwnHome) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "home");
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\n");
    testfs::writeText(dir / "conf/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filmler\"\n");
    const testfs::ScopedEnv config("XDG_CONFIG_HOME", (dir / "conf").string());

    const testfs::ScopedEnv ownHome("HOME", home.string());
    EXPECT_EQ(UserDirs::of(home).videos, home / "Filmler");

    const testfs::ScopedEnv otherHome("HOME", (dir / "elsewhere").string());
    EXPECT_EQ(UserDirs::of(home).videos, home / "Videolar");
}
