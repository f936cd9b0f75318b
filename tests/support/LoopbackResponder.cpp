/*
 * Collects each connection's bytes up to the blank line that ends the headers, records that head,
 * then answers from a timer; a request body is not waited for.
 */
#include "LoopbackResponder.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

LoopbackResponder::LoopbackResponder() {
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackResponder::accept);
}

QString LoopbackResponder::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LoopbackResponder::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            // Tested before the append, so bytes that follow a finished head neither record nor
            // answer the request twice.
            const bool complete = buffer->contains("\r\n\r\n");
            *buffer += socket->readAll();
            if (complete || !buffer->contains("\r\n\r\n")) return;
            heads_.append(buffer->left(buffer->indexOf("\r\n\r\n")));
            // Copied now, so a setReply during the delay affects later requests only.
            const Reply reply = reply_;
            // With the socket as context, the timer does nothing if the socket is destroyed first.
            QTimer::singleShot(reply.delay, socket, [socket, reply] {
                QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) +
                                 (reply.status == 200 ? " OK" : " Status") + "\r\n";
                out += "Content-Type: application/json\r\n";
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                out += "Connection: close\r\n\r\n";
                out += reply.body;
                socket->write(out);
                socket->disconnectFromHost();
            });
        });
    }
}
