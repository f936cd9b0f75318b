#include "app/Notifier.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

// Never posts: only the message that would be sent is inspected.
TEST(Notifier, RequestIsAFreedesktopNotifyCallWithAnEscapedBody) {
    EXPECT_FALSE(Notifier::postingEnabled()) << "only the windowed application switches posting on";
    const QDBusMessage m = Notifier::request("Disk hızla doluyor", "<b>a</b> & \"q\" 'x' — ş");
    EXPECT_EQ(m.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(m.service().toStdString(), "org.freedesktop.Notifications");
    EXPECT_EQ(m.path().toStdString(), "/org/freedesktop/Notifications");
    EXPECT_EQ(m.interface().toStdString(), "org.freedesktop.Notifications");
    EXPECT_EQ(m.member().toStdString(), "Notify");
    const QList<QVariant> args = m.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString().toStdString(), "Quillon");
    EXPECT_EQ(args[1].toUInt(), 0u) << "a new notification, replacing none";
    EXPECT_EQ(args[3].toString().toStdString(), "Disk hızla doluyor");
    EXPECT_EQ(args[4].toString().toStdString(), "&lt;b&gt;a&lt;/b&gt; &amp; \"q\" 'x' — ş");
    EXPECT_TRUE(args[5].toStringList().isEmpty()) << "no actions";
    EXPECT_EQ(args[7].toInt(), -1) << "the server's default time-out";
}
