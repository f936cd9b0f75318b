// A fake Linux developer's home, built once per test in a fresh temporary folder, so every
// category, the uninstaller and the X-ray can be shown what a real Linux home holds where it
// holds it:
// - a Turkish desktop's user folders (user-dirs.dirs naming Masaüstü, Belgeler, İndirilenler,
//   Müzik, Resimler, Videolar) with a downloaded .deb in İndirilenler;
// - ~/projects (lower case) with an old npm project, an idle Rust project whose target/ holds
//   hard-linked files, and an old project the settings protect;
// - ~/.cache with an idle application cache, and another held open by a running process the
//   fixture starts (a copy of sleep holding a file of it on a descriptor);
// - ~/Applications/Tool-1.2-x86_64.AppImage with its desktop entry, icon and ~/.config/Tool;
// - ~/.var/app/org.example.Gone, the data of a Flatpak application no installation holds.
// The system root is a fresh folder too (no /Applications, no Flatpak installation, the real
// process table as its /proc) and no bundle runs. Built on the test's thread; the process is killed with the fixture.
#pragma once

#include "ChildProcess.h"
#include "TestFs.h"

#include "engine/RunningApps.h"
#include "platform/SystemPaths.h"

#include <filesystem>
#include <optional>
#include <string>

struct LinuxHome {
    static constexpr std::uint64_t MB = 1'000'000;

    testfs::TempDir dir{"linuxhome"};
    std::filesystem::path home = testfs::makeDir(dir / "home");
    std::filesystem::path root = testfs::makeDir(dir / "root");
    SystemPaths::ScopedOverride roots{root, std::nullopt};
    RunningApps::ScopedOverride running{{}};

    std::filesystem::path downloads = home / "İndirilenler";
    std::filesystem::path videos = home / "Videolar";
    std::filesystem::path projects = home / "projects";
    std::filesystem::path deb = downloads / "tool_1.0_amd64.deb";
    std::filesystem::path oldNpm = projects / "shop";
    std::filesystem::path rust = projects / "crate";
    std::filesystem::path protectedProject = projects / "kept";
    std::filesystem::path appCache = home / ".cache/appcache";
    std::filesystem::path heldCache = home / ".cache/held";
    std::filesystem::path appImage = home / "Applications/Tool-1.2-x86_64.AppImage";
    std::filesystem::path desktopEntry = home / ".local/share/applications/tool.desktop";
    std::filesystem::path icon = home / ".local/share/icons/hicolor/256x256/apps/tool.png";
    std::filesystem::path toolConfig = home / ".config/Tool";
    std::filesystem::path goneFlatpak = home / ".var/app/org.example.Gone";
    std::optional<ChildProcess> holder;

    LinuxHome() {
        using testfs::allocatedFile;
        std::filesystem::create_directory_symlink("/proc", root / "proc");
        testfs::writeText(home / ".config/user-dirs.dirs",
                          "# written by xdg-user-dirs-update\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\nXDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\nXDG_MUSIC_DIR=\"$HOME/Müzik\"\n"
                          "XDG_PICTURES_DIR=\"$HOME/Resimler\"\nXDG_VIDEOS_DIR=\"$HOME/Videolar\"\n");
        for (const char* name : {"Masaüstü", "Belgeler", "Müzik", "Resimler", "Videolar"}) testfs::makeDir(home / name);
        allocatedFile(deb, 60 * MB);

        project(oldNpm, "package.json", "index.js", 200);
        allocatedFile(oldNpm / "node_modules/lib/a.js", 40 * MB);
        project(protectedProject, "package.json", "index.js", 200);
        allocatedFile(protectedProject / "node_modules/lib/a.js", 40 * MB);
        project(rust, "Cargo.toml", "src/main.rs", 120);
        const auto rlib = allocatedFile(rust / "target/debug/deps/libcrate-1a2b.rlib", 40 * MB);
        std::filesystem::create_hard_link(rlib, rust / "target/debug/libcrate.rlib");

        allocatedFile(appCache / "blob", 60 * MB);
        allocatedFile(heldCache / "index", 30 * MB);
        holder.emplace("/bin/sleep", ChildProcess::Options{.holdOpen = heldCache / "index"});

        allocatedFile(appImage, 3 * MB);
        testfs::writeText(desktopEntry, "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + appImage.string() +
                                            "\" %U\nIcon=tool\nCategories=Development;\n");
        testfs::writeFile(icon, 2000);
        testfs::writeFile(toolConfig / "settings.json", 300);

        allocatedFile(goneFlatpak / "data/state.db", 6 * MB);
        testfs::setTreeAgeDays(goneFlatpak, 100);
    }

    // The protected paths the settings hold.
    std::vector<std::string> protectedPaths() const { return {protectedProject.string()}; }

    // Makes the fake home this process's home for code that reads $HOME and the XDG variables
    // (the uninstaller, the Trash), until destroyed.
    struct AsProcessHome {
        testfs::ScopedEnv home, config, data, cache, state;
        explicit AsProcessHome(const std::filesystem::path& h)
            : home("HOME", h.string()),
              config("XDG_CONFIG_HOME", (h / ".config").string()),
              data("XDG_DATA_HOME", (h / ".local/share").string()),
              cache("XDG_CACHE_HOME", (h / ".cache").string()),
              state("XDG_STATE_HOME", (h / ".local/state").string()) {}
    };

private:
    // A project whose only source file changed `days` ago (and half a day, so the count is whole).
    static void project(const std::filesystem::path& folder, const char* marker, const char* source, double days) {
        testfs::writeText(folder / marker, "x");
        testfs::setAgeDays(testfs::writeText(folder / source, "x"), days + 0.5);
    }
};
