// A private D-Bus session bus for one test binary: a dbus-daemon of our own on an abstract
// socket (no file anywhere), with no activatable services, so a test never reaches the
// user's session bus nor starts any real service. `install()` points
// DBUS_SESSION_BUS_ADDRESS at it; Qt reads that once, at the first use of the session bus, so
// install before anything touches the bus. The daemon is stopped when the object goes.
#pragma once

#include <QProcess>
#include <QString>

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    void install() const;

private:
    QProcess daemon_;
    QString address_;
};
