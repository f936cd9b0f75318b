// The applications a Linux user installed without administrator rights, so can also remove:
// AppImage files, and application folders holding the program one of the user's desktop
// entries starts (a folder named like that program or like the entry's application, not a
// folder of many programs), in ~/Applications, ~/.local/bin and ~/AppImages. The name and identifier
// come from the user desktop entry (~/.local/share/applications/*.desktop) whose Exec or
// TryExec names the file or a program inside the folder, else from the file name without its
// version and architecture. An AppImage is never run or mounted to read it. Applications of
// the system's package manager or of Flatpak are not among them: they need the package tool,
// not the Trash.
//
// Stateless: every call lists and reads afresh; any thread.
#pragma once

#include "engine/RunningApps.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UserApplication {
    std::filesystem::path path;  // the AppImage file or the application folder
    std::string name;
    std::string identifier;
    std::optional<std::filesystem::path> desktopEntry;  // the entry that starts it
    std::string icon;                                   // that entry's Icon value
};

namespace UserApplications {

namespace fs = std::filesystem;

// A program named in one of the user's entries, as a path: absolute as written, a bare name as
// found on the user's own program folder (~/.local/bin), anything else not at all.
std::optional<fs::path> programPath(const std::string& program, const fs::path& home);
// The folders applications are looked for in, in this order.
std::vector<fs::path> folders(const fs::path& home);
// Every application of `home`, folder by folder in listing order.
std::vector<UserApplication> list(const fs::path& home);
// The application at `path`, when it is one.
std::optional<UserApplication> find(const fs::path& path, const fs::path& home);
// "Tool-1.2-x86_64.AppImage" -> "Tool": the name up to its first version or architecture
// part, without the AppImage extension.
std::string nameFromFileName(std::string_view fileName);
// This user's processes that run the application: the executable is the file or lies inside
// the folder, or the environment's APPIMAGE names it (an AppImage runs from a mount of its own,
// which only that variable ties to the file).
std::vector<RunningApps::Instance> instances(const fs::path& app);

}  // namespace UserApplications
