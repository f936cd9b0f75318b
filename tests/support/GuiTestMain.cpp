// Test entry point of the binaries that build widgets: the sandbox of Sandbox.h, then one
// QApplication on the offscreen platform for the whole binary, with the application's fonts
// and Fusion, in the Turkish interface unless a test overrides it. Desktop actions are
// replaced by ones that do nothing, so no test can open a real file manager or browser.
#include "Sandbox.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "app/Tasks.h"
#include "ui/Style.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto run = sandbox::enter();
    if (run.empty())
        return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_SCALE_FACTOR");
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        Style::installApplicationLook();
        Desktop::install({});
        Localize::overrideLanguage(Language::turkish);
        status = RUN_ALL_TESTS();
        // A view's inspection or the uninstaller's pass may still be about to post its result.
        Tasks::waitForThreads();
    }
    sandbox::leave(run);
    return status;
}
