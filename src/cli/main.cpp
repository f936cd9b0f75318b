// The program entry. "--rapor" as one whole argument selects the command-line mode, decided
// before anything of Qt exists: the text reports must run without a display and must never
// write to standard error (a Qt application would); only its screenshot modes get an offscreen
// one, silenced. Everything else is the windowed application, which this build does not
// contain yet.
#include "cli/CLIReport.h"
#include "cli/LineWriter.h"

#include <QApplication>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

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
        return CLIReport::run(args, out);
    }
    std::fputs("orbelle: pencereli uygulama bu derlemede henüz yok; metin raporları için: orbelle --rapor\n", stderr);
    return 2;
}
