/*
 * Starts a private dbus-daemon and learns its address from the line the daemon prints. The
 * constructor does all the work and returns early when a step fails, leaving the address empty;
 * that is what running() reports. install() merely exports the stored address, so check running()
 * before calling it. The destructor ends the daemon.
 */
#include "PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdlib>

PrivateSessionBus::PrivateSessionBus() {
    // The configuration file lives in the sandboxed temporary folder only while the daemon
    // starts; the bus itself listens on an abstract socket.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bus-XXXXXX"));
    if (!dir.isValid()) return;
    const QString socket = QStringLiteral("orbelle-test-%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate());
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:abstract=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(socket)
                     .toUtf8());
    // Flushes the buffered text: the daemon opens this file by name and could otherwise find it
    // empty or cut short.
    config.close();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.start();
    if (!daemon_.waitForStarted(10'000)) return;
    // Output may arrive with only part of the line, so waiting goes on until a newline is there.
    // It also ends when 10 seconds bring nothing new or the daemon exits, and the check below
    // catches that.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10'000)) {
    }
    if (!daemon_.canReadLine()) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    // SIGTERM first, then SIGKILL after 5 seconds.
    if (!daemon_.waitForFinished(5'000)) {
        daemon_.kill();
        daemon_.waitForFinished(5'000);
    }
}

void PrivateSessionBus::install() const {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
}
