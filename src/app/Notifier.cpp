// State lives in one leaked main-thread record: the capability answer, the notifications
// waiting for it and a generation count that lets a late answer for a forgotten server be
// ignored.
#include "app/Notifier.h"

#include "app/WindowedApplication.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <utility>
#include <vector>

namespace Notifier {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

// A server that never answers must not make the waiting list grow without bound.
constexpr std::size_t maxWaiting = 32;

struct State {
    enum class Capabilities { unknown, asking, known };
    Capabilities capabilities = Capabilities::unknown;
    bool bodyMarkup = false;
    unsigned generation = 0;
    std::vector<std::pair<std::string, std::string>> waiting;
    QDBusServiceWatcher* ownerWatcher = nullptr;
};

State& state() {
    static State* s = new State;  // intentionally leaked: answers may arrive during exit
    return *s;
}

QString escapeMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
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

void sendWaiting(QDBusConnection bus) {
    State& s = state();
    std::vector<std::pair<std::string, std::string>> waiting;
    waiting.swap(s.waiting);
    for (const auto& [title, body] : waiting) bus.send(request(title, body, s.bodyMarkup));
}

void askCapabilities(QDBusConnection bus) {
    State& s = state();
    s.capabilities = State::Capabilities::asking;
    if (s.ownerWatcher == nullptr) {
        s.ownerWatcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(s.ownerWatcher, &QDBusServiceWatcher::serviceOwnerChanged, [] { forgetServer(); });
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    const unsigned generation = s.generation;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [bus, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        State& st = state();
        if (generation != st.generation) return;
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            st.capabilities = State::Capabilities::unknown;
            st.waiting.clear();
            return;
        }
        st.bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        st.capabilities = State::Capabilities::known;
        sendWaiting(bus);
    });
}

}  // namespace

void setPostingEnabled(bool on) { WindowedApplication::setActive(on); }
bool postingEnabled() { return WindowedApplication::isActive(); }

QDBusMessage request(const std::string& title, const std::string& body, bool bodyMarkup) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("Notify"));
    const QString text = QString::fromStdString(body);
    // app_name, replaces_id (0: a new notification), app_icon, summary, body, actions, hints,
    // expire_timeout (-1: the server's default). No "suppress-sound" hint: the default sound.
    message << QStringLiteral("Quillon") << 0u << QStringLiteral("com.venhollis.orbelle")
            << QString::fromStdString(title) << (bodyMarkup ? escapeMarkup(text) : text) << QStringList()
            << QVariantMap() << -1;
    return message;
}

void notify(const std::string& title, const std::string& body) {
    if (!WindowedApplication::isActive()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    State& s = state();
    if (s.capabilities == State::Capabilities::known) {
        bus.send(request(title, body, s.bodyMarkup));
        return;
    }
    if (s.waiting.size() < maxWaiting) s.waiting.emplace_back(title, body);
    if (s.capabilities == State::Capabilities::unknown) askCapabilities(bus);
}

void forgetServer() {
    State& s = state();
    ++s.generation;
    s.capabilities = State::Capabilities::unknown;
    s.bodyMarkup = false;
    s.waiting.clear();
}

}  // namespace Notifier
