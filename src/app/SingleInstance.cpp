// Lock first, then the socket: whoever holds the lock owns the socket name, so a stale socket
// file can be removed safely once the lock is ours.
#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
constexpr qint64 maxRequestBytes = 64;
constexpr const char* baseName = "com.venhollis.orbelle";
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(Options{}, parent) {}

SingleInstance::SingleInstance(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    directory_ = options_.directory;
    if (directory_.isEmpty()) {
        // A relative value is ignored and the temporary folder used.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        directory_ = runtime != nullptr && runtime[0] == '/' ? QString::fromLocal8Bit(runtime) : QDir::tempPath();
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    lock_->setStaleLockTime(0);  // stale only when its process is gone, never by age
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    // Only a listening instance removes the socket file, so a launch that handed over leaves the
    // first one's in place. The file goes before the lock: after unlocking, the next holder may
    // already have made its own under the same name.
    if (server_.isListening()) {
        server_.close();
        QLocalServer::removeServer(socketPath());
    }
    if (lock_ && lock_->isLocked())
        lock_->unlock();
}

QString SingleInstance::lockPath() const { return directory_ + QLatin1Char('/') + QLatin1String(baseName) + ".lock"; }
QString SingleInstance::socketPath() const { return directory_ + QLatin1Char('/') + QLatin1String(baseName) + ".sock"; }

SingleInstance::Outcome SingleInstance::start() {
    QElapsedTimer waited;
    waited.start();
    if (lock_->tryLock(0))
        return listen() ? Outcome::first : Outcome::failed;

    // Someone holds the lock: hand the request over. The holder may be starting (no socket
    // yet) or quitting (it answers "wait"): keep trying within the answer time, or the lock wait.
    QElapsedTimer asking;
    asking.start();
    bool waiting = false;
    for (;;) {
        const QByteArray answer = ask();
        if (answer == "ok")
            return Outcome::handedOver;
        if (answer == "wait")
            waiting = true;
        // Without an answer the loop ends after about 2 seconds by default; one "wait" raises the
        // limit to 600 seconds for good, since a quitting instance may close its socket before it
        // frees the lock. The limit is tested between attempts, so a blocking ask() can overrun
        // it.
        const auto limit = waiting ? options_.lockWait : options_.answerTimeout;
        // Tried before the limit is checked, so a lock freed during the last ask() still wins.
        if (lock_->tryLock(0))
            return listen() ? Outcome::first : Outcome::failed;
        if (waited.elapsed() >= limit.count() && (waiting || asking.elapsed() >= options_.answerTimeout.count()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(waiting ? 200 : 100));
    }
    std::fprintf(stderr, "orbelle: another instance holds %s but does not answer\n", lockPath().toLocal8Bit().constData());
    return Outcome::failed;
}

// Call with the lock held: it removes whatever socket file is there, even a live one. On failure
// the lock is given up so a later launch can try.
bool SingleInstance::listen() {
    QLocalServer::removeServer(socketPath());  // a dead instance's socket file
    // Lets only the same user connect, which matters when the folder is the shared temporary one.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath())) {
        std::fprintf(stderr, "orbelle: cannot listen on %s: %s\n", socketPath().toLocal8Bit().constData(),
                     server_.errorString().toLocal8Bit().constData());
        lock_->unlock();
        return false;
    }
    return true;
}

QByteArray SingleInstance::ask() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(static_cast<int>(options_.answerTimeout.count())))
        return {};
    socket.write(request);
    if (!socket.waitForBytesWritten(static_cast<int>(options_.answerTimeout.count())))
        return {};
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // Each wait is given the time left rather than the whole limit, so an answer arriving in
    // pieces does not restart the clock.
    while (!answer.contains('\n') && timer.elapsed() < options_.answerTimeout.count()) {
        if (!socket.waitForReadyRead(static_cast<int>(options_.answerTimeout.count() - timer.elapsed())))
            break;
        answer += socket.read(maxRequestBytes);
    }
    // An answer cut off before its newline counts as none; "ok\n" yields "ok".
    const qsizetype end = answer.indexOf('\n');
    return end < 0 ? QByteArray() : answer.left(end);
}

void SingleInstance::accept() {
    // One newConnection may stand for several waiting connections.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Nothing complete within the answer time: dropped.
        QTimer::singleShot(options_.answerTimeout, socket, [guard] {
            if (guard)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            // Peeking leaves the bytes buffered: after "op" the next call sees "open\n" whole.
            // Asking for 65 bytes is enough to tell that the limit of 64 is passed.
            const QByteArray data = guard->peek(maxRequestBytes + 1);
            if (data.size() > maxRequestBytes) {
                guard->abort();
                return;
            }
            if (!data.contains('\n'))
                return;  // wait for the rest of the line
            if (data != request) {  // a second line, or another line
                guard->abort();
                return;
            }
            guard->read(data.size());
            if (quitting_) {
                guard->write("wait\n");
                guard->flush();
                guard->disconnectFromServer();
                return;
            }
            // Answered before the signal, so slow work in a connected slot does not keep the new
            // launch waiting past its limit.
            guard->write("ok\n");
            guard->flush();
            guard->disconnectFromServer();
            emit openMainRequested();
        });
    }
}
