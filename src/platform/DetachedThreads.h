// Threads that nobody joins (a view's inspection, the uninstaller's passes) but that hand their
// result to the main thread through Qt's queue at the very end. Started through here, they are
// counted, so whoever is about to destroy the application object can first wait for the ones
// still running: a thread posting to an application that is being destroyed crashes. The
// windowed application never destroys its application object (it ends with _Exit), so only
// the test binaries and the screenshot modes wait.
//
// Any thread may start one; waitAll blocks the caller until every started function returned
// and its captures were destroyed.
#pragma once

#include <functional>

namespace DetachedThreads {

void start(std::function<void()> fn);
void waitAll();

}  // namespace DetachedThreads
