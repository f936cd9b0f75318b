// Small system services of the windowed application: the disk-access permission (which Linux
// does not have) and the login item, an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/com.venhollis.orbelle.desktop (else ~/.config/autostart) that
// starts our own executable when the user logs in.
//
// Only the windowed application (WindowedApplication) changes or reports a login item; in any
// other process setLaunchAtLogin returns false without touching anything. The entry is written
// atomically (temporary file, flush to disk, rename); removing an absent entry succeeds. A
// failed change writes one line to the system log and returns false.
//
// The Exec line is what the session runs at every login, so our path is quoted by the
// desktop-entry rules: in double quotes, with `"`, `` ` ``, `$` and `\` backslash-escaped and
// `%` doubled, then escaped again as a key-file string. A path that is not UTF-8 cannot be
// written into a desktop entry and is refused.
//
// Main thread; nothing here keeps state.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace SystemIntegration {

// Linux has no per-application permission for reading the home folder: always granted.
bool hasFullDiskAccess();
// There is no settings pane to open for it: does nothing.
void openFullDiskAccessSettings();

bool setLaunchAtLogin(bool on);
// The windowed application, an entry present, not hidden and not switched off.
bool isLaunchAtLoginEnabled();

// What the login item operations work on, for tests: the entry, the program it starts and
// where the failure line goes.
struct LoginItem {
    std::filesystem::path file;
    std::filesystem::path executable;
    std::function<void(const std::string& line)> log;
};
LoginItem standardLoginItem();
bool setLaunchAtLogin(bool on, const LoginItem& item);
bool isLaunchAtLoginEnabled(const LoginItem& item);

// The value of the entry's Exec key for `executable`, or nothing when its path is not UTF-8.
std::optional<std::string> execValue(const std::filesystem::path& executable);

// This process's executable (/proc/self/exe without the kernel's " (deleted)" mark); empty
// when it cannot be read.
std::filesystem::path ownExecutable();

}  // namespace SystemIntegration
