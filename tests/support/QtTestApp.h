// The one Qt application object of a test binary. Tests of main-thread QObjects (timers,
// network replies, D-Bus calls) need an application object and an event loop; a binary gets
// exactly one, created by the first test that asks and never destroyed (Qt allows one per
// process). It is a QApplication on the offscreen platform, so widget tests in the same binary
// can share it. The session bus address is pointed at nothing, so no test reaches the user's
// bus.
#pragma once

namespace QtTestApp {

void ensure();

}  // namespace QtTestApp
