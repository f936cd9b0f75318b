// The brand's assets: the accent colour, the logo and the menu-bar image (our own SVGs under
// Resources/brand). Each is made once, on first use, under a thread-safe one-time guard
// (function-local statics) and kept for the life of the process; images are QImages, so any
// thread may read them. A missing or unreadable file gives no image; the loaders take the path
// so tests can name a missing one.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

#include <optional>

namespace Brand {

// sRGB red 0.13, green 0.62, blue 0.85.
QColor accent();
// Makes the accent the highlight colour of `widget`'s palette (and so of its children's):
// what every window of the product and its pictures show selections and progress in. Main
// thread only.
void tintHighlight(QWidget& widget);
// The logo (":/brand/logo.svg"), drawn at 512 × 512 pixels; nothing when missing.
const std::optional<QImage>& logo();
// The menu-bar image (":/brand/menubar_template.svg"): a black template on transparency,
// 18 × 18 logical pixels at pixel ratio 2; nothing when missing.
const std::optional<QImage>& menuBarImage();

// The loaders behind logo() and menuBarImage().
std::optional<QImage> loadLogo(const QString& path);
std::optional<QImage> loadMenuBarImage(const QString& path);

}  // namespace Brand
