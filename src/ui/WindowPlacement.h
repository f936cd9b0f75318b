// Where a new top-level window opens: centred on the primary screen's available area, for
// desktops whose window manager does not place new windows itself; and how a window comes to
// the front. Main thread only.
#pragma once

class QWidget;

namespace WindowPlacement {

// Moves `window`, at its current size, to the middle of the screen; nothing without a screen.
void centre(QWidget* window);
// Shows `window` (restored when minimised) above the application's other windows and asks for
// it to be the active one.
void bringToFront(QWidget* window);

}  // namespace WindowPlacement
