/*
 * Restarts the application through a detached shell and answers what the welcome shows at a given
 * step. relaunch(arguments) fills a Relaunch with the real services through standardRelaunch() and
 * hands it to relaunch(parts), which alone builds the shell command and decides whether to quit.
 * The step functions keep no state.
 */
#include "app/Onboarding.h"

#include "app/SystemIntegration.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Onboarding {

void relaunch(const std::vector<std::string>& arguments) { relaunch(standardRelaunch(arguments)); }

Relaunch standardRelaunch(const std::vector<std::string>& arguments) {
    return {SystemIntegration::ownExecutable(),
            [](const std::string& program, const std::vector<std::string>& args) {
                QStringList list;
                for (const std::string& a : args) list << QString::fromStdString(a);
                return QProcess::startDetached(QString::fromStdString(program), list);
            },
            [] { QCoreApplication::quit(); },
            arguments};
}

bool relaunch(const Relaunch& parts) {
    const std::string& exe = parts.executable.native();
    // The starter hands text to Qt, which would mangle a path that is not UTF-8.
    if (exe.empty() || !Text::isValidUtf8(exe) || !parts.start) return false;
    // The shell takes the word after the command text as $0 and the rest as $@, so arguments {"a",
    // "b"} end in an exec of exe with a and b. The sleep gives this process a second to quit
    // before the new one starts.
    std::vector<std::string> args{"-c", "sleep 1; exec \"$0\" \"$@\"", exe};
    args.insert(args.end(), parts.arguments.begin(), parts.arguments.end());
    if (!parts.start("/bin/sh", args)) return false;
    if (parts.quit) parts.quit();
    return true;
}

}  // namespace Onboarding

namespace Onboarding {

Page page(int step) {
    if (step == 0)
        return Page::intro;
    if (step == 1)
        return Page::access;
    return Page::start;
}

bool capsuleFilled(int index, int step) { return index <= step; }
bool showsBack(int step) { return step >= 1; }
bool showsForward(int step) { return step <= 1; }
const char* forwardLabel(int step, bool access) { return step == 1 && !access ? "Şimdilik atla" : "Devam"; }
bool pollsAccess(int step) { return step == 1; }

}  // namespace Onboarding
