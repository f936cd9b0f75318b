// A tiny HTTP/1.1 responder on 127.0.0.1 for tests of network clients: every request gets the
// one configured reply (status, body, optional delay before answering) and the connection is
// closed after it. It counts the requests it has read. Main thread; it answers from the event
// loop, so the test must spin the loop (QTest::qWaitFor) while the client works. Nothing here
// ever listens on or connects to another address.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>

class LoopbackResponder : public QObject {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        std::chrono::milliseconds delay{0};
    };

    LoopbackResponder();

    void setReply(Reply reply) { reply_ = std::move(reply); }
    // http://127.0.0.1:<port><path>
    QString url(const QString& path = QStringLiteral("/version.json")) const;
    quint16 port() const { return server_.serverPort(); }
    int requests() const { return static_cast<int>(heads_.size()); }
    // The request line and headers of every request, in order.
    const QList<QByteArray>& heads() const { return heads_; }

private:
    void accept();

    QTcpServer server_;
    Reply reply_;
    QList<QByteArray> heads_;
};
