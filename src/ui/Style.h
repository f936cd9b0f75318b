// The style kit's table: text styles, hierarchical text levels and the system colours for
// light and dark, and the size format of the interface. Every screen takes its fonts and
// colours from here so the look stays one.
//
// Fonts: Noto Sans (regular and bold only: "medium" draws regular, "semibold" bold; its digits
// are equal-width, which serves the figures that must line up) and DejaVu Sans Mono for paths
// and code. Pixel sizes: title 22, title2 17, title3 15, headline 13 bold, body 13, callout 12,
// subheadline 11, footnote 10, caption 10, caption2 10.
//
// Colours follow the palette a widget draws with (AppAppearance's light or dark one, or the
// platform's): `level` is the palette's text colour at decreasing strength, the system colours
// have a light and a dark variant chosen by the palette's darkness. Main thread only.
#pragma once

#include "app/AppAppearance.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <cstdint>

class QWidget;

namespace Style {

enum class TextStyle { title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };
enum class Weight { regular, medium, semibold, bold };
enum class Level { primary, secondary, tertiary, quaternary };
enum class SystemColor { blue, green, orange, red, purple, teal, cyan, pink, indigo, brown, mint, yellow, gray };

inline constexpr const char* fontFamily = "Noto Sans";
inline constexpr const char* monoFamily = "DejaVu Sans Mono";

int pixelSize(TextStyle style);
// The text style's font; headline is bold unless another weight is asked for.
QFont font(TextStyle style);
QFont font(TextStyle style, Weight weight);
// The monospaced font at the text style's size.
QFont mono(TextStyle style, Weight weight = Weight::regular);

// Sets the application font (body) and Fusion; the entry point and the test mains call it once.
void installApplicationLook();

bool isDark(const QPalette& palette);
// The palette's text colour at the level's strength (primary is the text colour itself).
QColor level(const QPalette& palette, Level level);
QColor color(SystemColor color, bool dark);
QColor color(SystemColor color, const QPalette& palette);
// The palette's accent (its highlight colour).
QColor accent(const QPalette& palette);
// The fill of cards and capsules, and the colour of dividers and card borders.
QColor cardFill(const QPalette& palette);
QColor separator(const QPalette& palette);

// Gives `window` the light or dark palette (and Fusion) regardless of the application's look:
// for renderers and tests that draw both appearances in one process.
void setAppearance(QWidget* window, AppAppearance::Mode mode);

// The contrast ratio of two opaque colours (relative luminance of sRGB, as the web's
// accessibility rules define it): 1 for equal colours up to 21 for black on white. Alpha is
// ignored: composite a translucent colour over what lies below it first.
double contrast(const QColor& a, const QColor& b);
// `over` laid at its alpha over the opaque `below`.
QColor composite(const QColor& over, const QColor& below);

// A byte count in the interface language ("1,5 GB" / "1.5 GB").
QString size(std::int64_t bytes);

// Spacing steps of the screens, in pixels.
inline constexpr int spacingSmall = 4;
inline constexpr int spacing = 8;
inline constexpr int spacingLarge = 16;
inline constexpr int cardRadius = 10;

}  // namespace Style
