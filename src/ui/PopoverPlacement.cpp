#include "ui/PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

QPoint topLeft(QSize popover, std::optional<QRect> icon, QPoint cursor, QRect available) {
    const QRect anchor = icon && !icon->isEmpty() ? *icon : QRect(cursor, QSize(1, 1));
    const QRect area = available.adjusted(margin, margin, -margin, -margin);
    const int width = popover.width();
    const int height = popover.height();
    int x = anchor.center().x() - width / 2;
    int y = anchor.bottom() + 1;
    // No room below: open upwards, ending just above the anchor.
    if (y + height > area.bottom() + 1 && anchor.top() - height >= area.top()) y = anchor.top() - height;
    // Inside the area within the margins; when the popover is larger, its top-left corner
    // stays at the margin.
    x = std::max(area.left(), std::min(x, area.right() + 1 - width));
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - height));
    return {x, y};
}

}  // namespace PopoverPlacement
