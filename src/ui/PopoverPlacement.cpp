#include "ui/PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

QPoint topLeft(QSize popover, std::optional<QRect> icon, QPoint cursor, QRect available) {
    const QRect anchor = icon && !icon->isEmpty() ? *icon : QRect(cursor, QSize(1, 1));
    const int width = popover.width();
    const int height = popover.height();
    int x = anchor.center().x() - width / 2;
    int y = anchor.bottom() + 1;
    // No room below: open upwards, ending just above the anchor.
    if (y + height > available.bottom() + 1 && anchor.top() - height >= available.top()) y = anchor.top() - height;
    // Inside the available area; when the popover is larger, its top-left corner stays inside.
    x = std::max(available.left(), std::min(x, available.right() + 1 - width));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - height));
    return {x, y};
}

}  // namespace PopoverPlacement
