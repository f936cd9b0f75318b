// The welcome flow's services and rules in the application layer: which page, step capsules
// and footer buttons the welcome shows for a step (pure functions the view and its tests
// share), and restarting the application, which the welcome window offers after the user
// changed a permission and the language choice needs so that the new process starts in the
// chosen language. The window itself is built in src/ui (WelcomeWindow).
//
// The relaunch starts `/bin/sh -c 'sleep 1; exec "$0" "$@"' <own executable> <arguments>`
// detached: the path and the arguments reach the shell as arguments of their own, never inside
// the command text, so no character in them is interpreted. The arguments are the windows to
// reopen (LaunchOptions); none of this process's own arguments are passed on. Only when that child started does the
// application quit, through the same quit path as every other quit; a child that could not be
// started leaves the application running (the change then applies at the next start).
// Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Onboarding {

// Stored true once the user finished the welcome; never set back.
inline constexpr const char* onboardedKey = "OrbelleOnboarded.v2";

// The three pages: 0 intro, 1 disk access, anything else the first scan.
enum class Page { intro, access, start };
Page page(int step);
// Capsule `index` (0..2) is filled with the accent up to the current step.
bool capsuleFilled(int index, int step);
// "Geri" from the second page on; the forward button on the first two pages only.
bool showsBack(int step);
bool showsForward(int step);
// The forward button's text (the lookup key): "Şimdilik atla" on the access page while access
// is missing, else "Devam".
const char* forwardLabel(int step, bool access);
// The access probe is polled only while the access page is shown.
bool pollsAccess(int step);

void relaunch(const std::vector<std::string>& arguments = {});

// The parts of a relaunch, replaceable by tests.
struct Relaunch {
    std::filesystem::path executable;
    // Starts `program` with `args` detached; true when it started.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> start;
    std::function<void()> quit;
    // Handed to the new process: the windows to reopen.
    std::vector<std::string> arguments;
};
// Our own executable with `arguments`, QProcess::startDetached and QCoreApplication::quit.
Relaunch standardRelaunch(const std::vector<std::string>& arguments = {});
// True when the new process started (and quit was called).
bool relaunch(const Relaunch& parts);

}  // namespace Onboarding
