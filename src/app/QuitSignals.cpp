/*
 * Carries a signal from its handler to the Qt event loop through a pipe. The constructor makes the
 * pipe, claims the global writeEnd and only then installs the handlers; drain() empties the read
 * end and emits received, and the destructor undoes these steps for the instance that claimed it.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The write end the handler uses; -1 while no instance is active.
std::atomic<int> writeEnd{-1};

extern "C" void onQuitSignal(int signalNumber) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // Nothing useful can be done about a full pipe: a quit is already on its way.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QuitSignals({SIGTERM, SIGINT, SIGHUP}, parent) {}

QuitSignals::QuitSignals(std::initializer_list<int> signalNumbers, QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    int expected = -1;
    // The slot is taken only while it holds -1. A second instance closes its own pipe and keeps
    // notifier_ null, so its destructor leaves the active one's handlers alone.
    if (!writeEnd.compare_exchange_strong(expected, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    readFd_ = fds[0];
    notifier_ = new QSocketNotifier(static_cast<qintptr>(readFd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
    for (const int number : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction old {};
        if (::sigaction(number, &action, &old) == 0) previous_.emplace_back(number, old);
    }
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) return;
    for (const auto& [number, old] : previous_) ::sigaction(number, &old, nullptr);
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readFd_);
}

void QuitSignals::drain() {
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(readFd_, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
            continue;
        }
        // An empty non-blocking pipe gives -1 with EAGAIN, which ends the loop.
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}
