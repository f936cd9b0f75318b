// The user's own Linux applications over a fake home: which files and folders are
// applications, where their names come from, and which processes run them.
#include "engine/DesktopEntry.h"
#include "engine/UserApplications.h"

#include "ChildProcess.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ProgramOfAnExecLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Applications/Tool-1.2-x86_64.AppImage %U", "/home/u/Applications/Tool-1.2-x86_64.AppImage"},
        {"\"/home/u/My Apps/Tool.AppImage\" --no-sandbox %F", "/home/u/My Apps/Tool.AppImage"},
        {"\"/home/u/a \\\"quoted\\\" name\"", "/home/u/a \"quoted\" name"},
        {"env GDK_BACKEND=x11 LANG=C /opt/tool/bin/tool %U", "/opt/tool/bin/tool"},
        {"/usr/bin/env FOO=1 tool", "tool"},
        {"  tool  ", "tool"},
        {"\"/unclosed/quote", ""},
        {"env A=1", ""},
        // env's own options come before the assignments; the value of -u, -C or --unset is
        // no program.
        {"env -u WAYLAND_DISPLAY /opt/tool/bin/tool %U", "/opt/tool/bin/tool"},
        {"env -uWAYLAND_DISPLAY tool", "tool"},
        {"env --unset=A --unset B -C /tmp A=1 tool", "tool"},
        {"env -i PATH=/bin tool", "tool"},
        {"env -iu A tool", "tool"},
        {"env -v -0 --ignore-environment tool", "tool"},
        {"env -- A=1 tool", "tool"},
        {"env - tool", "tool"},
        {"/usr/bin/env -u A", ""},
        // An option env lacks, or -S (its argument is the whole command line): not readable.
        {"env -S \"tool --x\"", ""},
        {"env --frobnicate tool", ""},
        {"", ""},
    };
    for (const auto& [exec, program] : cases) EXPECT_EQ(DesktopEntry::program(exec), program) << exec;
}

TEST(DesktopEntry, OnlyTheDesktopEntryGroupCounts) {
    const auto entry = DesktopEntry::parse("# comment\n[Desktop Entry]\nName=Tool\nName[tr]=Araç\n"
                                           "Exec=/a/Tool\\sOne.AppImage %U\nIcon = tool\n"
                                           "[Desktop Action New]\nExec=/other\nName=Other\n");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, "Tool");
    EXPECT_EQ(entry->exec, "/a/Tool One.AppImage %U");
    EXPECT_EQ(entry->icon, "tool");
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nExec=/x\n").has_value());
}

TEST(UserApplications, NameFromFileNameStopsAtVersionOrArchitecture) {
    const std::pair<const char*, const char*> cases[] = {
        {"Tool-1.2-x86_64.AppImage", "Tool"},
        {"LM-Studio-0.2.19.AppImage", "LM-Studio"},
        {"balenaEtcher-v1.18.11-x64.AppImage", "balenaEtcher"},
        {"appimagetool-x86_64.AppImage", "appimagetool"},
        {"nvim.appimage", "nvim"},
        {"Kdenlive_24.02.1_amd64.AppImage", "Kdenlive"},
        {"2048-game.AppImage", "2048-game"},  // the first part is the name whatever it looks like
        {"Tool", "Tool"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(UserApplications::nameFromFileName(file), name) << file;
}

struct UserApps : ::testing::Test {
    testfs::TempDir dir{"home"};
    fs::path home = dir.path();
    fs::path entries = home / ".local/share/applications";

    void entry(const std::string& file, const std::string& body) {
        testfs::writeText(entries / file, "[Desktop Entry]\nType=Application\n" + body);
    }
    static std::vector<std::string> names(const std::vector<UserApplication>& apps) {
        std::vector<std::string> out;
        for (const auto& a : apps) out.push_back(a.name + "|" + a.identifier + "|" + a.path.filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// AppImages anywhere in the three folders, and folders only when an entry starts a program in
// them; scripts, links, bundles and package-manager programs are no applications.
TEST_F(UserApps, AppImagesAndStartedFoldersAreApplicationsNothingElse) {
    testfs::writeFile(home / "Applications/Tool-1.2-x86_64.AppImage", 100);
    testfs::writeFile(home / ".local/bin/nvim.appimage", 100);
    testfs::writeFile(home / "AppImages/Other_2.0.AppImage", 100);
    testfs::writeFile(home / "Applications/.Hidden.AppImage", 100);
    testfs::writeFile(home / ".local/bin/black", 100);                    // a pip tool
    testfs::writeFile(home / "Applications/Zed/bin/zed", 100);            // started by its entry
    testfs::writeFile(home / "Applications/Unstarted/bin/x", 100);        // no entry starts it
    testfs::writeFile(home / "Applications/Legacy.app/Contents/x", 100);  // a bundle: not here
    std::error_code ec;
    fs::create_symlink(home / "Applications/Tool-1.2-x86_64.AppImage", home / ".local/bin/tool.AppImage", ec);
    ASSERT_FALSE(ec);
    entry("tool.desktop", "Name=Tool\nExec=\"" + (home / "Applications/Tool-1.2-x86_64.AppImage").string() + "\" %U\n");
    entry("dev.zed.Zed.desktop", "Name=Zed\nExec=env ZED=1 " + (home / "Applications/Zed/bin/zed").string() + " %U\n");
    entry("nvim.desktop", "Name=Neovim\nTryExec=nvim.appimage\nExec=nvim\n");  // bare name: ~/.local/bin
    entry("system.desktop", "Name=System\nExec=/usr/bin/system\n");

    EXPECT_EQ(names(UserApplications::list(home)),
              (std::vector<std::string>{"Neovim|nvim|nvim.appimage", "Other|Other|Other_2.0.AppImage",
                                        "Tool|tool|Tool-1.2-x86_64.AppImage", "Zed|dev.zed.Zed|Zed"}));
    const auto tool = UserApplications::find(home / "Applications/Tool-1.2-x86_64.AppImage", home);
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ(tool->desktopEntry, entries / "tool.desktop");
    EXPECT_FALSE(UserApplications::find(home / ".local/bin/black", home).has_value());
}

// A folder is an application only when it is the started program's own: named like the
// program or like the entry's application. A folder of the user's many tools that holds one
// started program must not become an application whose removal takes every tool with it.
TEST_F(UserApps, AFolderIsAnApplicationOnlyWhenItIsTheProgramsOwn) {
    struct Case {
        const char* folder;
        const char* program;  // below the folder
        const char* entryName;
        bool application;
    };
    const Case cases[] = {
        {"Zed", "bin/zed", "Zed Editor", true},         // the program's name, any case
        {"zed-0.140.2", "zed", "Zed", true},            // a version after the name
        {"Blender Studio", "bin/blender", "Blender Studio", true},  // the entry's name
        {"tools", "bin/zed", "Zed", false},             // a folder of many programs
        {"opt", "zed/zed", "Zed", false},               // the program's own folder is deeper
    };
    for (const Case& c : cases) {
        const fs::path program = home / "Applications" / c.folder / c.program;
        testfs::writeFile(program, 100);
        testfs::writeFile(home / "Applications" / c.folder / "other-tool", 100);
        entry("app.desktop", std::string("Name=") + c.entryName + "\nExec=\"" + program.string() + "\" %U\n");
        const auto found = UserApplications::find(home / "Applications" / c.folder, home);
        EXPECT_EQ(found.has_value(), c.application) << c.folder << " holding " << c.program;
        fs::remove_all(home / "Applications");
    }
}

// An AppImage runs from a mount of its own, so its processes are found by the APPIMAGE
// variable; a folder application by its executable inside the folder. A process of another
// program, or one naming another AppImage, does not run it.
TEST_F(UserApps, RunningMeansTheExecutableOrTheAppImageVariable) {
    const fs::path appImage = testfs::writeFile(home / "Applications/Tool-1.2-x86_64.AppImage", 100);
    const fs::path folderApp = home / "Applications/Zed";
    const fs::path inside = folderApp / "bin/zed";
    testfs::makeDir(inside.parent_path());
    fs::copy_file("/bin/sleep", inside);
    EXPECT_TRUE(UserApplications::instances(appImage).empty());
    EXPECT_TRUE(UserApplications::instances(folderApp).empty());

    const ChildProcess other("/bin/sleep", {.environment = {"APPIMAGE=" + (home / "Applications/Other.AppImage").string()}});
    const ChildProcess viaVariable("/bin/sleep", {.environment = {"APPIMAGE=" + appImage.string()}});
    const ChildProcess viaExe(inside);
    const auto pids = [](const std::vector<RunningApps::Instance>& found) {
        std::vector<pid_t> out;
        for (const auto& i : found) out.push_back(i.pid);
        return out;
    };
    EXPECT_EQ(pids(UserApplications::instances(appImage)), std::vector<pid_t>{viaVariable.pid()});
    EXPECT_EQ(pids(UserApplications::instances(folderApp)), std::vector<pid_t>{viaExe.pid()});
}

}  // namespace
