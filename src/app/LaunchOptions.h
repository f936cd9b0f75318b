// The arguments the windowed application takes: only the windows to open at start, which the
// relaunch after a language change hands to the new process so the user is back where they
// were. "--ana-pencere" opens the main window, "--ayarlar" the settings window on its first
// tab and "--ayarlar=N" on tab N (0 to 3). Anything else is refused with one line that names
// the report mode ("--rapor", "--help", "-h" and "--version" are decided before this, see the program entry). Pure
// functions; the refusal text is looked up in the interface language.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace LaunchOptions {

inline constexpr int settingsTabs = 4;

struct Windows {
    bool main = false;
    // The settings window's tab, when it opens.
    std::optional<int> settingsTab;
    bool operator==(const Windows&) const = default;
};

struct Parsed {
    Windows windows;
    // The first argument not understood, when there is one.
    std::optional<std::string> refused;
};

// `args` without the program path.
Parsed parse(const std::vector<std::string>& args);
// The arguments that reopen `windows` (parse gives them back).
std::vector<std::string> arguments(const Windows& windows);

// The one line printed for a refused argument, and for a start without a display.
QString refusalLine(const std::string& argument);
QString noDisplayLine();

}  // namespace LaunchOptions
