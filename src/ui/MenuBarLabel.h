// What the tray shows of the disk: the text (tooltip) and the icon with the used percentage
// drawn in. A tray icon carries no text beside it on Linux, so the number goes into the image:
// a rounded badge in the brand's accent (red while the disk is low) with the brand's template
// image (or, when it is missing, the "wind" symbol) faint in white behind the number in bold
// white. The badge reads the same on light and dark panels, which a template tint cannot
// promise here. Pure functions; images may be made on any thread, the text on the main thread
// (it is looked up in the interface language).
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

namespace MenuBarLabel {

// "⚠︎ 37%" while the disk is low, else "37%"; without the brand image never the warning sign
// (that label has the symbol instead).
QString text(int usedPercent, bool isLowDisk, bool hasImage);

// The badge, `size` pixels square. `glyph`: the brand's template image (black on
// transparency), nothing to draw the "wind" symbol instead.
QImage image(int usedPercent, bool isLowDisk, const std::optional<QImage>& glyph, int size);
// The badge at the sizes panels ask for.
QIcon icon(int usedPercent, bool isLowDisk, const std::optional<QImage>& glyph);

}  // namespace MenuBarLabel
