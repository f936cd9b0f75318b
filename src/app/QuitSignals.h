// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a terminated
// application quits by the same path as its own "Çıkış" (which waits for a running clean,
// archive or uninstall instead of being cut off half-way).
//
// The classic self-pipe: the handler only writes the signal's number as one byte into a
// non-blocking, close-on-exec pipe (async-signal-safe; a full pipe drops the byte, a signal is
// already pending then); a QSocketNotifier on the read end wakes the main event loop, which
// reads the bytes and emits `received` for each. One instance at a time: it installs the
// handlers when built and restores the previous dispositions when destroyed.
// Main thread only (the handlers run on whichever thread the kernel picks).
#pragma once

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    QuitSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe could not be made or another instance is active: nothing is caught.
    bool installed() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    void drain();

    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::pair<int, struct sigaction>> previous_;
};
