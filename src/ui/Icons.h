// Symbols by name. The interface names its symbols as the design does ("folder",
// "checkmark.square.fill", ...); one table maps each name to an SVG of the vendored lucide set
// (Resources/icons, ISC licence). Outline names draw the icon's strokes; ".fill" names fill the
// icon's body and cut its inner marks out (a filled square with a see-through check). The
// whole glyph is tinted with the given colour and nothing else is drawn, so the background
// stays transparent. A name missing from the table draws a generic dashed circle.
//
// Rendered pixmaps are cached by name, colour, size and pixel ratio. Main thread only (QPixmap).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>
#include <vector>

namespace Icons {

// The symbol `name` at `size` × `size` logical pixels, tinted `color`, for a device pixel
// ratio `dpr` (the pixmap carries that ratio).
QPixmap pixmap(std::string_view name, const QColor& color, int size, qreal dpr = 1.0);
// The same as an icon that renders at any size it is asked for.
QIcon icon(std::string_view name, const QColor& color);

// True when `name` is in the table (it then has a file).
bool known(std::string_view name);
// The resource file behind `name` (":/icons/....svg"), the generic glyph's when unknown.
QString file(std::string_view name);
// Every name of the table, for tests.
std::vector<std::string_view> names();

}  // namespace Icons
