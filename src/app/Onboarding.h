// The welcome flow's services in the application layer. For now: restarting the application,
// which the welcome window offers after the user changed a permission and the language choice
// needs so that the new process starts in the chosen language.
//
// The relaunch starts `/bin/sh -c 'sleep 1; exec "$0"' <own executable>` detached: the path
// reaches the shell as its own argument, never inside the command text, so no character in it
// is interpreted; none of our arguments are passed on. Only when that child started does the
// application quit, through the same quit path as every other quit; a child that could not be
// started leaves the application running (the change then applies at the next start).
// Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Onboarding {

void relaunch();

// The parts of a relaunch, replaceable by tests.
struct Relaunch {
    std::filesystem::path executable;
    // Starts `program` with `args` detached; true when it started.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> start;
    std::function<void()> quit;
};
// Our own executable, QProcess::startDetached and QCoreApplication::quit.
Relaunch standardRelaunch();
// True when the new process started (and quit was called).
bool relaunch(const Relaunch& parts);

}  // namespace Onboarding
