// One windowed application per user session. The first launch holds a lock file and listens on
// a local socket, both in $XDG_RUNTIME_DIR (else the temporary folder); a later launch that
// finds the lock held connects, sends one fixed line and exits 0 once the first answered: the
// first then opens its main window ("OrbelleOpenMain"). An instance that is quitting answers
// "wait" instead, and the new launch waits for the lock (up to ten minutes) and then starts as
// the first, so a relaunch never ends in no application at all. A dead instance's lock and
// socket are taken over. Anything else on the socket (more than one line, more than a few
// bytes, or nothing within two seconds) is dropped unanswered.
//
// Threading: the lock is taken and the request sent with blocking calls on the calling thread
// (the entry's, before the event loop runs); the listening side answers on the main event
// loop. The report mode never uses this.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        first,       // we hold the lock and listen: run the application
        handedOver,  // the running instance took the request: exit 0
        failed,      // the lock is held but nobody answered: exit 1
    };

    struct Options {
        // The folder of the lock and the socket; empty: $XDG_RUNTIME_DIR, else the temp folder.
        QString directory;
        std::chrono::milliseconds answerTimeout{2000};
        std::chrono::milliseconds lockWait{600'000};
    };

    static constexpr const char* request = "open\n";

    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(Options options, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome start();
    // From now on requests are answered "wait" and no longer open the main window.
    void setQuitting(bool quitting) { quitting_ = quitting; }

    QString lockPath() const;
    QString socketPath() const;

signals:
    // A later launch asked for the main window.
    void openMainRequested();

private:
    bool listen();
    void accept();
    // The request side: send the line and read the answer ("ok", "wait" or nothing).
    QByteArray ask() const;

    Options options_;
    QString directory_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    bool quitting_ = false;
};
