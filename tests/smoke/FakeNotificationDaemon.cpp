// A stand-alone desktop notification server for the desktop smoke test: it owns
// org.freedesktop.Notifications on the session bus named by DBUS_SESSION_BUS_ADDRESS (the
// test's private bus), prints "ready" on standard output once the name is its own, and appends
// one line per Notify call to the file given as its only argument: the summary, a tab, the
// body. Each line is written as soon as the call is seen, so the test can read the file while
// this runs and nothing is lost when it is terminated.
//
// Threading: Notify calls may be recorded on Qt's D-Bus thread; the main thread copies the new
// records to the file on a short timer.
#include "FakeNotificationServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: fake_notification_daemon LOG-FILE\n", stderr);
        return 2;
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    FakeNotificationServer server(address, {QStringLiteral("body")});
    if (address.isEmpty() || !server.registered()) {
        std::fputs("fake_notification_daemon: cannot own org.freedesktop.Notifications on the session bus\n", stderr);
        return 1;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "fake_notification_daemon: cannot write %s\n", argv[1]);
        return 1;
    }
    qsizetype written = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto all = server.notifications();
        for (; written < all.size(); ++written) {
            const auto& n = all[written];
            log.write((n.summary + QLatin1Char('\t') + n.body + QLatin1Char('\n')).toUtf8());
        }
    });
    poll.start(50);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
