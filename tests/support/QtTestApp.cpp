#include "QtTestApp.h"

#include <QApplication>

#include <QDir>

#include <cstdlib>
#include <string>

namespace QtTestApp {

void ensure() {
    if (QCoreApplication::instance() != nullptr) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No test may reach the user's session bus; a test that needs one starts its own
    // (PrivateSessionBus) and installs it after this.
    const std::string noBus = "unix:path=" + QDir::tempPath().toStdString() + "/no-session-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    static int argc = 1;
    static char name[] = "orbelle-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // intentionally never destroyed
}

}  // namespace QtTestApp
