// One freedesktop desktop entry (a .desktop file): the keys of its [Desktop Entry] group that
// tell which program it starts and how that program is shown. Only read, never run: the
// program of an Exec line is worked out from the line's text by the desktop-entry quoting
// rules. Plain value; parsing is pure and safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct DesktopEntry {
    std::string name;     // Name (the unlocalised one)
    std::string exec;     // Exec, unescaped as a string value
    std::string tryExec;  // TryExec
    std::string icon;     // Icon: a theme icon name or an absolute path

    // Reads a file of at most 64 KiB; nothing when it cannot be read or has no [Desktop Entry].
    static std::optional<DesktopEntry> read(const std::filesystem::path& file);
    static std::optional<DesktopEntry> parse(std::string_view text);
    // The program an Exec line starts: its first argument with the quoting removed, or, for a
    // line that starts `env`, the first argument after env's options and NAME=value
    // assignments. "" when the line is empty, its quoting is broken, or env's options cannot
    // be read (an option env does not have; -S, whose argument is the command line).
    static std::string program(std::string_view exec);
};
