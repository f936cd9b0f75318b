// State lives in one leaked main-thread record: the capability answer, the notifications
// waiting for it, the Notify calls not yet answered, and a generation count that lets a late
// answer for a forgotten server be ignored. Notify is sent as a call so that its answer tells
// when the server has it; flush() waits in a local event loop that the last answer quits.
#include "app/Notifier.h"

#include "app/WindowedApplication.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>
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
    // Notify calls sent whose answer has not come yet.
    int unanswered = 0;
    // The loop of a running flush(), quit when nothing is left on its way.
    QEventLoop* flushing = nullptr;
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

bool onTheirWay() {
    const State& s = state();
    return s.unanswered > 0 || !s.waiting.empty();
}

void settled() {
    State& s = state();
    if (s.flushing != nullptr && !onTheirWay()) s.flushing->quit();
}

void send(QDBusConnection bus, const std::string& title, const std::string& body) {
    State& s = state();
    ++s.unanswered;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(request(title, body, s.bodyMarkup)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        --state().unanswered;
        settled();
    });
}

void sendWaiting(QDBusConnection bus) {
    State& s = state();
    std::vector<std::pair<std::string, std::string>> waiting;
    waiting.swap(s.waiting);
    for (const auto& [title, body] : waiting) send(bus, title, body);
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
            settled();
            return;
        }
        st.bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        st.capabilities = State::Capabilities::known;
        sendWaiting(bus);
    });
}

}  // namespace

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
        send(bus, title, body);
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
    settled();
}

bool flush(std::chrono::milliseconds timeout) {
    State& s = state();
    if (!onTheirWay()) return true;
    if (s.flushing != nullptr) return false;  // not re-entered from inside its own loop
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    s.flushing = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    s.flushing = nullptr;
    return !onTheirWay();
}

}  // namespace Notifier
