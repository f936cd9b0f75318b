// The programs installed on this machine, by the names they go by, so that a folder named like
// one of them is never taken for another application's leftover: the user's own applications
// (every version listed, see UserApplications), the programs the desktop entries start (the
// user's, the system's in $XDG_DATA_DIRS or /usr/local/share and /usr/share, and those Flatpak
// exports), the executables on $PATH, and the Flatpak applications of every installation.
//
// A program goes by: its file name; a desktop entry's file name without ".desktop", the last
// label of a reverse-DNS one (org.kde.krita gives krita), its Name and its program's file
// name; an application's name, identifier and the name its file name gives; a Flatpak ID and
// its last label. All lower-cased. Each name keeps the program it belongs to, links resolved
// (none for a Flatpak or a system entry that names no path), so an application is never kept
// from its own folders by itself or by a link to it.
//
// System places pass through SystemPaths (tests use a fake root); a $PATH entry inside the home
// is read as it is. Read once per use and kept as an immutable value; any thread may read it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

struct InstalledPrograms {
    // lower-cased name -> the program (links resolved), empty when it names no path
    std::multimap<std::string, std::filesystem::path> byName;
    // a desktop entry's Icon value -> the program of that entry
    std::multimap<std::string, std::filesystem::path> byIcon;
    // Whether every Flatpak installation could be read; when not, any name may be a Flatpak's.
    bool flatpakKnown = true;

    static InstalledPrograms read(const std::filesystem::path& home);

    // Whether something other than the application at `app` (a file or a folder) goes by
    // `loweredName`, or, for byIcon, names the icon `icon`.
    bool otherGoesBy(const std::filesystem::path& app, std::string_view loweredName) const;
    bool otherShowsIcon(const std::filesystem::path& app, std::string_view icon) const;
};
