// Whether this process is the windowed application (tray, windows) rather than the
// command-line mode, a test or a screenshot run. It stands in for "the program runs as an
// application bundle with an identifier": only the windowed application posts notifications
// and may change its login item. The program entry switches it on once, at start, on the
// main thread; it is read from any thread.
#pragma once

namespace WindowedApplication {

void setActive(bool active);
bool isActive();

}  // namespace WindowedApplication
