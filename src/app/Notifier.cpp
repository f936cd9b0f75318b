// The Notify call is sent with QDBusConnection::send, which does not wait for the reply; a
// missing bus or notification service makes the call a no-op.
#include "app/Notifier.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace Notifier {

namespace {

std::atomic<bool> enabled{false};

QString escapeMarkup(const std::string& text) {
    QString out;
    for (const QChar c : QString::fromStdString(text)) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

}  // namespace

void setPostingEnabled(bool on) { enabled = on; }
bool postingEnabled() { return enabled; }

QDBusMessage request(const std::string& title, const std::string& body) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id (0: a new notification), app_icon, summary, body, actions, hints,
    // expire_timeout (-1: the server's default). No "suppress-sound" hint: the default sound.
    message << QStringLiteral("Quillon") << 0u << QStringLiteral("com.venhollis.orbelle")
            << QString::fromStdString(title) << escapeMarkup(body) << QStringList() << QVariantMap() << -1;
    return message;
}

void notify(const std::string& title, const std::string& body) {
    if (!enabled) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.send(request(title, body));
}

}  // namespace Notifier
