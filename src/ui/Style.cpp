// Pure table look-ups; fonts are built on demand (QFont is a cheap shared value).
#include "ui/Style.h"

#include "app/Localize.h"
#include "platform/ByteFormat.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace Style {

int pixelSize(TextStyle style) {
    switch (style) {
        case TextStyle::title: return 22;
        case TextStyle::title2: return 17;
        case TextStyle::title3: return 15;
        case TextStyle::headline: return 13;
        case TextStyle::body: return 13;
        case TextStyle::callout: return 12;
        case TextStyle::subheadline: return 11;
        case TextStyle::footnote: return 10;
        case TextStyle::caption: return 10;
        case TextStyle::caption2: return 10;
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // about a style left out.
    return 13;
}

namespace {

// Shared builder behind the proportional and the monospaced fonts, so both get the same emoji
// fallback, weight mapping and hinting.
QFont make(const char* family, int pixels, Weight weight) {
    QFont f;
    // The colour emoji font comes right after the text font, before fontconfig's fallbacks:
    // some of those hold black-and-white forms of the safety dots.
    f.setFamilies({QString::fromLatin1(family), QStringLiteral("Noto Color Emoji")});
    f.setPixelSize(pixels);
    // This compares addresses, not characters. It works because the callers pass the header's
    // constants themselves, and an inline constant has one address across the program.
    f.setStyleHint(family == monoFamily ? QFont::Monospace : QFont::SansSerif);
    // The family has a regular and a bold face only.
    f.setWeight(weight == Weight::semibold || weight == Weight::bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace

QFont font(TextStyle style) { return font(style, style == TextStyle::headline ? Weight::bold : Weight::regular); }

QFont font(TextStyle style, Weight weight) { return make(fontFamily, pixelSize(style), weight); }

QFont mono(TextStyle style, Weight weight) { return make(monoFamily, pixelSize(style), weight); }

void installApplicationLook() {
    // QApplication takes ownership of the created style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(font(TextStyle::body));
}

bool isDark(const QPalette& palette) { return AppAppearance::isDark(palette); }

// Starts from the opaque or translucent text colour and replaces its alpha, rather than
// multiplying it. Levels below primary are therefore translucent, and need composite before their
// contrast can be measured.
QColor level(const QPalette& palette, Level lvl) {
    QColor c = palette.color(QPalette::Text);
    switch (lvl) {
        case Level::primary: break;
        case Level::secondary: c.setAlphaF(0.62f); break;
        case Level::tertiary: c.setAlphaF(0.38f); break;
        case Level::quaternary: c.setAlphaF(0.16f); break;
    }
    return c;
}

QColor color(SystemColor which, bool dark) {
    struct Pair {
        QRgb light, dark;
    };
    // Indexed by the enum's numeric value, so the rows must stay in the order SystemColor declares
    // them: blue is row 0, gray row 12. A new colour needs a row at the same position and a larger
    // array size.
    static constexpr std::array<Pair, 13> table{{
        {qRgb(0, 122, 255), qRgb(10, 132, 255)},    // blue
        {qRgb(40, 180, 75), qRgb(48, 209, 88)},     // green
        {qRgb(255, 149, 0), qRgb(255, 159, 10)},    // orange
        {qRgb(255, 59, 48), qRgb(255, 69, 58)},     // red
        {qRgb(175, 82, 222), qRgb(191, 90, 242)},   // purple
        {qRgb(48, 176, 199), qRgb(64, 200, 224)},   // teal
        {qRgb(50, 173, 230), qRgb(100, 210, 255)},  // cyan
        {qRgb(255, 45, 85), qRgb(255, 55, 95)},     // pink
        {qRgb(88, 86, 214), qRgb(94, 92, 230)},     // indigo
        {qRgb(162, 132, 94), qRgb(172, 142, 104)},  // brown
        {qRgb(0, 199, 190), qRgb(99, 230, 226)},    // mint
        {qRgb(255, 204, 0), qRgb(255, 214, 10)},    // yellow
        {qRgb(142, 142, 147), qRgb(152, 152, 157)}, // gray
    }};
    // The index is not range-checked; `which` must be a declared enumerator.
    const Pair& p = table[static_cast<size_t>(which)];
    return QColor(dark ? p.dark : p.light);
}

QColor color(SystemColor which, const QPalette& palette) { return color(which, isDark(palette)); }

// Reading the Active group keeps the accent the same when the window loses focus, whatever the
// palette's inactive highlight is.
QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor cardFill(const QPalette& palette) {
    // Both fills are white and differ in alpha: 14 of 255 (about 5 %) only lifts a dark
    // background, 235 (about 92 %) nearly covers a light one.
    return isDark(palette) ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 235);
}

QColor separator(const QPalette& palette) {
    QColor c = palette.color(QPalette::Text);
    c.setAlphaF(isDark(palette) ? 0.16f : 0.12f);
    return c;
}

void setAppearance(QWidget* window, AppAppearance::Mode mode) {
    window->setPalette(AppAppearance::palette(mode));
    // A child widget does not paint its palette's background by default, so without this the new
    // palette could show over the parent's background.
    window->setAutoFillBackground(true);
}

namespace {
// Undoes the sRGB transfer curve per channel, then takes the weighted sum. The weights add up to
// 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    const auto channel = [](float f) {
        const auto v = static_cast<double>(f);
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}
}  // namespace

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger luminance first makes the argument order irrelevant. White and black give
    // 1.05 / 0.05 = 21, equal colours give 1, and the 0.05 also prevents a division by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mixes each channel by the upper colour's alpha: black at 0.5 over white gives 0.5 in every
// channel. The result is opaque, and the alpha of `below` is ignored.
QColor composite(const QColor& over, const QColor& below) {
    const QColor o = over.toRgb();
    const QColor b = below.toRgb();
    const float a = o.alphaF();
    return QColor::fromRgbF(o.redF() * a + b.redF() * (1 - a), o.greenF() * a + b.greenF() * (1 - a),
                            o.blueF() * a + b.blueF() * (1 - a));
}

QString size(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::format(bytes, Localize::language()));
}

}  // namespace Style
