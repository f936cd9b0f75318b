// Posting an immediate desktop notification (org.freedesktop.Notifications over the session
// bus). Fire and forget: the call returns at once and failures are ignored, so callers cannot
// learn whether anything was shown. Only the process's exit waits, through flush(), for the
// notifications already posted to reach the server, so one posted just before quitting is
// not lost with the process.
//
// Only the windowed application posts (WindowedApplication); the command-line mode, tests and
// any other process never do. Notification servers that list "body-markup" among their
// capabilities read the body as a small subset of HTML, so for them the body is escaped;
// others show it as it is. The capabilities are asked once, asynchronously, by the first
// notification (notifications posted meanwhile wait for the answer); when the service has
// no owner or the question fails, the waiting notifications are dropped and the next one asks
// again, and when the service changes owner the answer is forgotten.
//
// Main thread only (the thread that owns the application object, whose event loop delivers
// the answers).
#pragma once

#include <QDBusMessage>

#include <chrono>

#include <string>

namespace Notifier {

// Title and body are already in the interface language.
void notify(const std::string& title, const std::string& body);

// The Notify call that notify() sends; `bodyMarkup`: the server reads markup in the body.
QDBusMessage request(const std::string& title, const std::string& body, bool bodyMarkup);

// Runs the event loop (user input excluded) until every notification posted so far was
// answered by the server or dropped, for at most `timeout`; returns at once when none is on
// its way. True when none is left. For the windowed application's exit.
bool flush(std::chrono::milliseconds timeout);

// Forgets the server's capabilities and drops notifications waiting for them; the next
// notification asks again. Called when the service changes owner.
void forgetServer();

}  // namespace Notifier
