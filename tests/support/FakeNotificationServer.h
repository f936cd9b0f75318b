// A fake desktop notification server on a given bus: it owns org.freedesktop.Notifications,
// answers GetCapabilities with the configured list and records every Notify call (answering
// with a fresh id). Its own bus connection is closed when the object goes, which releases the
// name. Calls may be handled on Qt's D-Bus thread, so the records are guarded by a lock.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

class FakeNotificationServer : public QDBusVirtualObject {
    Q_OBJECT

public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    FakeNotificationServer(const QString& busAddress, QStringList capabilities);
    ~FakeNotificationServer() override;

    bool registered() const { return registered_; }
    // The server's unique connection name (":1.42"), the owner of the name while it runs.
    QString uniqueName() const { return QDBusConnection(connectionName_).baseService(); }
    QList<Notification> notifications() const;
    int capabilityQuestions() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString connectionName_;
    QStringList capabilities_;
    bool registered_ = false;
    mutable std::mutex mutex_;
    QList<Notification> notifications_;
    int capabilityQuestions_ = 0;
};
