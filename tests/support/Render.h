// Rendering widgets offscreen for tests: a widget is laid out at a given width (its height
// from its layout unless given), drawn in the light or dark palette at a device pixel ratio of
// 1.5, and optionally saved as "<name>.png" into $ORBELLE_RENDER_DIR so a person can look at
// it. Checks look at what was drawn (blank or not, how light), never at stored pixels.
// Main thread only, inside the GUI test main's QApplication.
#pragma once

#include "app/AppAppearance.h"
#include "app/Localize.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace render {

inline constexpr qreal ratio = 1.5;

// Switches the interface language for one scope, back to Turkish (the test main's) after it.
class InLanguage {
public:
    explicit InLanguage(Language language) { Localize::overrideLanguage(language); }
    ~InLanguage() { Localize::overrideLanguage(Language::turkish); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

// Sets the mode's palette on `widget`, resizes it to `width` × `height` (height 0: the
// layout's height for that width), shows it offscreen and renders it. Saved when
// ORBELLE_RENDER_DIR is set and `name` is not empty.
QImage render(QWidget& widget, AppAppearance::Mode mode, int width, int height = 0, const QString& name = {});

// True when every pixel has the same colour.
bool isBlank(const QImage& image);
// Mean relative luminance of the image, 0 (black) to 1 (white).
double luminance(const QImage& image);
// Mean luminance of one region (logical coordinates of the widget).
double luminance(const QImage& image, const QRect& logical);
// The fraction of pixels close to `color` (each channel within `tolerance`).
double share(const QImage& image, const QColor& color, int tolerance = 24);

// The fraction of clearly coloured pixels (saturation and value above 0.35) whose hue lies
// within `tolerance` degrees of `hue` (0 red, 60 yellow, 120 green, 240 blue).
double shareOfHue(const QImage& image, int hue, int tolerance = 25);

// Texts of the TextLabels below `root` that are shortened or lie outside their parent's
// area: what a reader would see cut off.
QStringList cutTexts(const QWidget& root);

// Texts of the TextLabels and buttons below `root` that a reader sees (visible to `root`).
QStringList shownTexts(const QWidget& root);
// Those of `texts` that send a Linux user to something only a Mac has: ~/Library, iCloud, an
// iPhone, Mail, macOS, a Mac, System Settings, Full Disk Access.
QStringList namingMacPlaces(const QStringList& texts);

}  // namespace render
