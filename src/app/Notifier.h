// Posting an immediate desktop notification (org.freedesktop.Notifications over the session
// bus). Fire and forget: the call returns at once, the reply is never awaited and failures
// are ignored, so callers cannot learn whether anything was shown.
//
// Only the windowed application posts: the program entry switches posting on when it starts
// the tray and windows; the command-line mode, tests and any other process never post.
// Call from the main thread (the thread that owns the application object).
#pragma once

#include <QDBusMessage>

#include <string>

namespace Notifier {

// Title and body are already in the interface language.
void notify(const std::string& title, const std::string& body);

// Switched on once by the windowed application's entry point.
void setPostingEnabled(bool enabled);
bool postingEnabled();

// The Notify call that notify() sends, for tests: the body is markup-escaped because
// notification servers read it as a small subset of HTML.
QDBusMessage request(const std::string& title, const std::string& body);

}  // namespace Notifier
