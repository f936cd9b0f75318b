// The program entry. "--rapor" as one whole argument selects the command-line mode, decided
// before anything of Qt exists: the text reports must run without a display and must never
// write to standard error (a Qt application would); only its screenshot modes get an offscreen
// one, silenced. Everything else is the windowed application: one per session (a later launch
// asks the first to open its main window), one model that is never destroyed, the tray and
// windows of OrbelleApp. It takes only the windows to open (LaunchOptions) and "--help", "-h" or
// "--version", which print their text and end with status 0 (Usage); any other argument ends
// the start with one line naming the report mode and status 2, and a start without a
// display (Qt would abort with its own messages) with one line and status 1.
#include "app/AppState.h"
#include "app/LaunchOptions.h"
#include "app/Notifier.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/Tasks.h"
#include "app/WindowedApplication.h"
#include "cli/CLIReport.h"
#include "cli/LineWriter.h"
#include "cli/Usage.h"
#include "ui/OrbelleApp.h"
#include "ui/Style.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The popover is placed under the tray icon by global coordinates, which Wayland does not
// give: on a Wayland session the application runs on X (XWayland) unless the user chose.
void preferX11OnWayland() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland") return;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Qt's messages while the application object connects to the display. A display that cannot
// be opened ends in a fatal message followed by an abort: the handler says in one line what
// the application needs and exits instead. Anything else said on the way is passed on once
// the application stands.
std::vector<std::pair<QtMsgType, QString>>& startupMessages() {
    static std::vector<std::pair<QtMsgType, QString>> messages;
    return messages;
}

void duringStartup(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", LaunchOptions::noDisplayLine().toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    startupMessages().emplace_back(type, message);
}

void passOnStartupMessages() {
    qInstallMessageHandler(nullptr);
    for (const auto& [type, message] : startupMessages()) {
        const QByteArray text = message.toLocal8Bit();
        switch (type) {
            case QtDebugMsg: qDebug("%s", text.constData()); break;
            case QtInfoMsg: qInfo("%s", text.constData()); break;
            case QtWarningMsg: qWarning("%s", text.constData()); break;
            default: qCritical("%s", text.constData()); break;
        }
    }
    startupMessages().clear();
}

int runWindowed(int argc, char** argv, const LaunchOptions::Windows& windows) {
    preferX11OnWayland();
    qInstallMessageHandler(duringStartup);
    QApplication app(argc, argv);
    passOnStartupMessages();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.venhollis.orbelle"));
    QApplication::setQuitOnLastWindowClosed(false);
    Style::installApplicationLook();
    WindowedApplication::setActive(true);
    auto instance = std::make_unique<SingleInstance>();
    switch (instance->start()) {
        case SingleInstance::Outcome::first:
            break;
        case SingleInstance::Outcome::handedOver:
            return 0;
        case SingleInstance::Outcome::failed:
            return 1;
    }
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, [] { OrbelleApp::quit(); });

    // The model and the scenes live until the process ends and are never destroyed: a scan
    // abandoned by quitting still runs on threads of its own and reads what they own.
    AppState::Services services;
    services.presentWelcome = [](AppState& state) { Onboarding::show(state); };
    auto* state = new AppState(std::move(services));
    auto* scenes = new OrbelleApp(*state);
    scenes->listen(*instance);
    scenes->start();
    scenes->open(windows);
    const int status = QApplication::exec();
    state->flushStores();

    // A notification posted just before quitting (a clean that quitting waited for) is still
    // on its way to the notification server: give it a moment to arrive before the process
    // goes.
    Notifier::flush(std::chrono::seconds(2));

    // Only the lock and the socket are let go; the process then ends without running the
    // destructors of static tables that an abandoned scan may still read.
    instance.reset();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // Walks keep a few descriptors each, but many run at once beside the index and the tools'
    // pipes: take every descriptor the system allows this process.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const std::vector<std::string> args(argv, argv + argc);
    if (CLIReport::isReportMode(args)) {
        // A report piped into a program that stops reading ends quietly, not by a signal.
        std::signal(SIGPIPE, SIG_IGN);
        // std::cout stays synchronised with C stdio: the scan prints its timing lines there.
        LineWriter out(std::cout);
        if (!CLIReport::drawsScreens(CLIReport::selectMode(args).kind)) return CLIReport::run(args, out);
        // The screenshot modes draw real screens, never on a display: the offscreen platform
        // whatever the session offers, and Qt's own messages dropped, since a report writes
        // nothing to standard error.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        const int status = CLIReport::run(args, out);
        // A screen's background work may still be about to post to the application.
        Tasks::waitForThreads();
        return status;
    }
    const std::vector<std::string> arguments(args.begin() + std::min<std::size_t>(1, args.size()), args.end());
    if (const auto request = Usage::requested(arguments)) {
        const QString text = *request == Usage::Request::help ? Usage::helpText() : Usage::versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const LaunchOptions::Parsed options = LaunchOptions::parse(arguments);
    if (options.refused) {
        std::fprintf(stderr, "%s\n", LaunchOptions::refusalLine(*options.refused).toLocal8Bit().constData());
        return 2;
    }
    return runWindowed(argc, argv, options.windows);
}
