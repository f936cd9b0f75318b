// One application per session: later launches hand over to the first, stale locks and sockets
// are taken over, stray clients change nothing, and a quitting first makes a launch wait and
// then start. Each launch runs on a thread of its own with blocking calls, as the entry does
// before its event loop; the first instance answers on the test's main loop.
#include "app/SingleInstance.h"

#include "QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

SingleInstance::Options inFolder(const QString& name) {
    SingleInstance::Options o;
    o.directory = QDir(QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR"))).filePath(name);
    QDir().mkpath(o.directory);
    o.answerTimeout = 1500ms;
    o.lockWait = 20s;
    return o;
}

// A launch on its own thread; the main loop keeps turning until it is decided.
SingleInstance::Outcome launch(const SingleInstance::Options& options) {
    std::atomic<bool> done{false};
    std::optional<SingleInstance::Outcome> outcome;
    std::thread t([&] {
        SingleInstance second(options);
        outcome = second.start();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    t.join();
    return *outcome;
}

// Sends `bytes` as a raw client and reports whether anything came back before the close.
QByteArray rawClient(const QString& socketPath, const QByteArray& bytes) {
    std::atomic<bool> done{false};
    QByteArray answer;
    std::thread t([&] {
        QLocalSocket s;
        s.connectToServer(socketPath);
        if (s.waitForConnected(1000)) {
            if (!bytes.isEmpty()) {
                s.write(bytes);
                s.waitForBytesWritten(1000);
            }
            while (s.waitForReadyRead(3000))
                answer += s.readAll();
        }
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    t.join();
    return answer;
}

}  // namespace

TEST(SingleInstance, ASecondLaunchReachesTheFirstOnce) {
    QtTestApp::ensure();
    const auto options = inFolder("handover");
    SingleInstance first(options);
    ASSERT_EQ(first.start(), SingleInstance::Outcome::first);
    QSignalSpy opened(&first, &SingleInstance::openMainRequested);
    EXPECT_EQ(launch(options), SingleInstance::Outcome::handedOver);
    QTest::qWait(50);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(launch(options), SingleInstance::Outcome::handedOver);
    QTest::qWait(50);
    EXPECT_EQ(opened.count(), 2);
}

TEST(SingleInstance, ADeadInstancesLockAndSocketAreTakenOver) {
    QtTestApp::ensure();
    const auto options = inFolder("stale");
    // A lock written by a process that has ended, and a socket file nobody listens on.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    SingleInstance probe(options);
    {
        QFile lock(probe.lockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(child) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        QFile socket(probe.socketPath());
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    SingleInstance first(options);
    EXPECT_EQ(first.start(), SingleInstance::Outcome::first);
    EXPECT_EQ(launch(options), SingleInstance::Outcome::handedOver);
}

TEST(SingleInstance, StrayClientsAreDroppedUnanswered) {
    QtTestApp::ensure();
    const auto options = inFolder("stray");
    SingleInstance first(options);
    ASSERT_EQ(first.start(), SingleInstance::Outcome::first);
    QSignalSpy opened(&first, &SingleInstance::openMainRequested);
    const QByteArray clients[] = {
        "hello\n",                 // another line
        "open\nopen\n",            // more than one line
        QByteArray(100, 'o'),      // too long, no line end
        "open",                    // never finished: dropped after the answer time
        {},                        // silent
    };
    for (const QByteArray& bytes : clients) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_TRUE(rawClient(first.socketPath(), bytes).isEmpty());
    }
    QTest::qWait(50);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(launch(options), SingleInstance::Outcome::handedOver) << "still serving after the strays";
}

TEST(SingleInstance, AQuittingFirstMakesALaunchWaitThenStart) {
    QtTestApp::ensure();
    const auto options = inFolder("quitting");
    auto first = std::make_unique<SingleInstance>(options);
    ASSERT_EQ(first->start(), SingleInstance::Outcome::first);
    first->setQuitting(true);
    QSignalSpy opened(first.get(), &SingleInstance::openMainRequested);

    std::atomic<bool> done{false};
    std::optional<SingleInstance::Outcome> outcome;
    // A QThread: the launch ends up listening, which wants Qt's own thread bookkeeping.
    std::unique_ptr<QThread> t(QThread::create([&] {
        SingleInstance next(options);
        outcome = next.start();
        done = true;
    }));
    t->start();
    QTest::qWait(800);
    EXPECT_FALSE(done.load()) << "the launch waits while the first is quitting";
    first.reset();  // the first has finished quitting
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    t->wait();
    EXPECT_EQ(outcome, SingleInstance::Outcome::first);
    EXPECT_EQ(opened.count(), 0);
}

TEST(SingleInstance, ALockHeldByNobodyWhoAnswersFails) {
    QtTestApp::ensure();
    auto options = inFolder("silent");
    options.answerTimeout = 300ms;
    // This process holds the lock but never listens.
    QLockFile held(SingleInstance(options).lockPath());
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(launch(options), SingleInstance::Outcome::failed);
}
