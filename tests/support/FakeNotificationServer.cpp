/*
 * Puts one virtual object on a bus connection of its own, so calls to the notifications path
 * arrive in handleMessage, which records them and sends the reply itself. The test reads the
 * records back as copies, taken under the same mutex.
 */
#include "FakeNotificationServer.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUuid>

// The UUID keeps two servers apart: connectToBus hands back the existing connection when a name is
// already in use.
FakeNotificationServer::FakeNotificationServer(const QString& busAddress, QStringList capabilities)
    : connectionName_(QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::Id128)),
      capabilities_(std::move(capabilities)) {
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
    // The chain stops at the first failure, so the service name is claimed only once the object is
    // there to answer.
    registered_ = bus.isConnected() &&
                  bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
                  bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationServer::~FakeNotificationServer() {
    // Registering connected the bus connection to this object's signals; closing the
    // connection destroys its private part on Qt's D-Bus thread, which would otherwise walk
    // that connection back into this object while it is being destroyed here.
    disconnect();
    QDBusConnection bus(connectionName_);
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(connectionName_);
}

QList<FakeNotificationServer::Notification> FakeNotificationServer::notifications() const {
    const std::lock_guard lock(mutex_);
    return notifications_;
}

int FakeNotificationServer::capabilityQuestions() const {
    const std::lock_guard lock(mutex_);
    return capabilityQuestions_;
}

QString FakeNotificationServer::introspect(const QString&) const { return {}; }

bool FakeNotificationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != QLatin1String("org.freedesktop.Notifications")) return false;
    if (message.member() == QLatin1String("GetCapabilities")) {
        {
            const std::lock_guard lock(mutex_);
            ++capabilityQuestions_;
        }
        connection.send(message.createReply(QVariant(capabilities_)));
        return true;
    }
    if (message.member() == QLatin1String("Notify")) {
        const QList<QVariant> a = message.arguments();
        // Keeps the indexing of a[0] to a[7] below in range; false reports the call as not
        // handled.
        if (a.size() != 8) return false;
        uint id = 0;
        {
            const std::lock_guard lock(mutex_);
            // The hints map arrives still marshalled as a QDBusArgument, hence qdbus_cast.
            notifications_.append({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                                   a[5].toStringList(), qdbus_cast<QVariantMap>(a[6]), a[7].toInt()});
            // The size after the append is the id: 1 for the first call, 2 for the second, never
            // 0. A replacesId is recorded but does not reuse the old id.
            id = static_cast<uint>(notifications_.size());
        }
        connection.send(message.createReply(QVariant(id)));
        return true;
    }
    return false;
}
