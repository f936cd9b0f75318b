// Where a new top-level window opens: centred on the primary screen's available area, for
// desktops whose window manager does not place new windows itself. Main thread only.
#pragma once

class QWidget;

namespace WindowPlacement {

// Moves `window`, at its current size, to the middle of the screen; nothing without a screen.
void centre(QWidget* window);

}  // namespace WindowPlacement
