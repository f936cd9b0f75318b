// Where the menu-bar popover opens: centred below the tray icon, or above it when the screen
// has no room below (a panel at the bottom), always inside the screen's available area (the
// part not taken by panels) and `margin` pixels away from its edges, so it never touches a
// panel or the screen's border. Without an icon geometry (some trays never report one) the cursor
// stands in for the icon. Pure; any thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace PopoverPlacement {

inline constexpr int margin = 8;

// The popover's top-left corner in global coordinates. `icon`: the tray icon's global
// rectangle, nothing (or an empty rectangle) when unknown. A popover larger than `available`
// less its margins keeps its top-left corner at the margin.
QPoint topLeft(QSize popover, std::optional<QRect> icon, QPoint cursor, QRect available);

}  // namespace PopoverPlacement
