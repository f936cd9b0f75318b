// The style kit: fonts, symbols, labels, buttons, cards and the spinner, checked by what they
// draw in both appearances.
#include "Render.h"

#include "app/Localize.h"
#include "ui/Button.h"
#include "ui/Card.h"
#include "ui/Divider.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using AppAppearance::Mode;

namespace {

// Drawing 24 units at ratio 2.0 gives a 48-pixel image, the scale that at() relies on. Converting
// to one fixed format lets whole images be compared with ==, because QImage also compares the
// format.
QImage symbolImage(std::string_view name, const QColor& color) {
    return Icons::pixmap(name, color, 24, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixel at SVG coordinates (x, y) of a 24-unit icon rendered at 48 pixels.
QColor at(const QImage& image, double x, double y) {
    // The doubled coordinate is cut to a whole pixel, so 14.5 reads pixel 29 and 0.5 reads pixel
    // 1. Both coordinates have to stay at or above 0 and below 24, or the read falls outside the
    // image.
    return QColor::fromRgba(image.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)));
}

}  // namespace

TEST(StyleKit, FontsAreNotoSansWithEqualDigitsAndDejaVuMono) {
    // QFontInfo describes the font that was actually matched, while QFont only repeats the
    // request. A missing font file would therefore show up here as another family name.
    const QFont body = Style::font(Style::TextStyle::body);
    EXPECT_EQ(QFontInfo(body).family(), "Noto Sans");
    EXPECT_EQ(QFontInfo(body).pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(Style::font(Style::TextStyle::headline)).bold());
    // Medium has no face of its own and draws regular.
    EXPECT_FALSE(QFontInfo(Style::font(Style::TextStyle::body, Style::Weight::medium)).bold());
    const QFontMetrics fm(body);
    // Equal advances keep a changing number the same width as long as its digit count stays the
    // same, so text beside it does not jump.
    for (char d = '1'; d <= '9'; ++d)
        EXPECT_EQ(fm.horizontalAdvance(QChar(d)), fm.horizontalAdvance(QChar('0'))) << d;
    EXPECT_EQ(QFontInfo(Style::mono(Style::TextStyle::caption2)).family(), "DejaVu Sans Mono");
}

TEST(StyleKit, SizesFollowTheInterfaceLanguage) {
    // Sizes use decimal units: 1,500,000,000 / 10^9 is 1.5, whereas dividing by 2^30 would give
    // about 1.4.
    EXPECT_EQ(Style::size(1'500'000'000).toStdString(), "1,5 GB");
    EXPECT_EQ(Style::size(0).toStdString(), "Sıfır KB");
    // From here on the texts are expected in English, so the Turkish checks have to come first.
    render::InLanguage english(Language::english);
    EXPECT_EQ(Style::size(1'500'000'000).toStdString(), "1.5 GB");
    EXPECT_EQ(Style::size(0).toStdString(), "Zero KB");
}

TEST(Icons, EveryNameHasAFileAndDrawsSomething) {
    // Ink alone would not prove that a name has its own file, since the next test shows that even
    // an unknown name draws a glyph. That is why the file is checked separately.
    for (const std::string_view name : Icons::names()) {
        EXPECT_TRUE(QFile::exists(Icons::file(name))) << name;
        EXPECT_FALSE(render::isBlank(symbolImage(name, Qt::black))) << name;
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/LICENSE")) || QFile::exists(QStringLiteral(":/icons/circle-dashed.svg")));
}

TEST(Icons, UnknownNameDrawsTheGenericGlyph) {
    EXPECT_FALSE(Icons::known("no.such.symbol"));
    const QImage unknown = symbolImage("no.such.symbol", Qt::black);
    EXPECT_FALSE(render::isBlank(unknown));
    // Two different unknown names must give identical pixels, which shows a shared fallback. The
    // comparison with the folder then shows that the fallback is not simply that known icon.
    EXPECT_EQ(unknown, symbolImage("another.unknown", Qt::black));
    EXPECT_NE(unknown, symbolImage("folder", Qt::black));
}

TEST(Icons, TintColoursOnlyTheGlyph) {
    const QImage red = symbolImage("folder", QColor(255, 0, 0));
    int glyph = 0;
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            const QColor c = QColor::fromRgba(red.pixel(x, y));
            // Faint edge pixels are skipped because their colour is unreliable: premultiplied
            // storage leaves a pixel of alpha 10 only about ten steps per channel, so the
            // recovered red can be well off.
            if (c.alpha() < 96)
                continue;
            ++glyph;
            EXPECT_GT(c.red(), 200) << x << "," << y;
            EXPECT_LT(c.green(), 40) << x << "," << y;
            EXPECT_LT(c.blue(), 40) << x << "," << y;
        }
    }
    // Without this count the loop would also pass for an empty image, where each pixel is skipped
    // before its colour is checked.
    EXPECT_GT(glyph, 50);
    // Outside the strokes nothing is painted: the folder's inside and the corners stay clear.
    EXPECT_EQ(at(red, 12, 13).alpha(), 0);
    EXPECT_EQ(at(red, 0.5, 0.5).alpha(), 0);
}

TEST(Icons, FilledSymbolsFillTheBodyAndCutTheMarkOut) {
    // The same points are read in an outline and a filled symbol, so (6, 18), which is pixel (12,
    // 36), tells the two styles apart by alpha alone. The tint plays no part in this test.
    const QImage outline = symbolImage("square", Qt::black);
    const QImage filled = symbolImage("checkmark.square.fill", Qt::black);
    // Inside the square, away from the check: empty in the outline, solid when filled.
    EXPECT_EQ(at(outline, 6, 18).alpha(), 0);
    EXPECT_EQ(at(filled, 6, 18).alpha(), 255);
    // On the check's stroke the fill is cut away.
    EXPECT_EQ(at(filled, 10.5, 14.5).alpha(), 0);
    // A filled folder is solid inside.
    EXPECT_EQ(at(symbolImage("folder.fill", Qt::black), 12, 13).alpha(), 255);
}

TEST(TextLabel, ShowsMarkupLiterallyAndElidesOrLimitsLines) {
    TextLabel markup(QStringLiteral("<b>x</b>"));
    const QImage image = render::render(markup, Mode::light, markup.sizeHint().width());
    // If the tags were read as rich text, only the "x" would be laid out and the hint would be
    // narrower than the whole literal string.
    EXPECT_GE(markup.sizeHint().width(), QFontMetrics(markup.font()).horizontalAdvance(QStringLiteral("<b>x</b>")));
    EXPECT_FALSE(render::isBlank(image));

    const QString longText = QStringLiteral("Çok uzun bir Türkçe açıklama metni, ").repeated(8);
    TextLabel oneLine(longText, Style::TextStyle::caption);
    oneLine.setElide(Qt::ElideMiddle);
    // Whether text is elided depends on the width the label has, so the label is rendered at 200
    // pixels before isElided() and height() are asked.
    render::render(oneLine, Mode::light, 200);
    EXPECT_TRUE(oneLine.isElided());
    EXPECT_EQ(oneLine.height(), QFontMetrics(oneLine.font()).height());

    TextLabel twoLines(longText, Style::TextStyle::caption2);
    twoLines.setWrap(true, 2);
    const int lineHeight = QFontMetrics(twoLines.font()).lineSpacing();
    // The limit is a ceiling and not a fixed height: at 200 pixels the text would need more than
    // two lines and is held at two, while at 5000 it fits on one and takes only that line's
    // height.
    EXPECT_EQ(twoLines.heightForWidth(200), 2 * lineHeight);
    EXPECT_EQ(twoLines.heightForWidth(5000), lineHeight);
    render::render(twoLines, Mode::light, 200);
    EXPECT_TRUE(twoLines.isElided());

    TextLabel unlimited(longText, Style::TextStyle::caption2);
    unlimited.setWrap(true);
    // The same text and style without a line limit needs more than four lines at this width. This
    // also proves that the two-line label above really had text to cut.
    EXPECT_GT(unlimited.heightForWidth(200), 4 * lineHeight);
    render::render(unlimited, Mode::light, 200);
    EXPECT_FALSE(unlimited.isElided());
}

// A label given exactly its own size hint, as a layout with room to spare does, shows its whole
// text: a width rounded to the nearest pixel cuts a character off texts whose advance ends just
// past a whole pixel.
TEST(TextLabel, NeverElidedAtItsOwnSizeHint) {
    const QStringList texts = {QStringLiteral("Uygulama kaldırıcı"), QStringLiteral("Canlı disk izleyici"),
                               QStringLiteral("Temizlenecek: 1,8 GB"), QStringLiteral("Şu an toplam: 15,1 MB/sn"),
                               QStringLiteral("~/Library/Developer/Xcode/DerivedData"), QStringLiteral("İ"),
                               QStringLiteral("Önbellek ve günlükler · 12 öğe")};
    // One way of configuring a label. maxLines is read only when wrap is true, so the 0 in the
    // unwrapped rows does not set a limit.
    struct Shape {
        const char* what;
        bool wrap;
        int maxLines;
        Qt::TextElideMode elide;
    };
    const Shape shapes[] = {{"elided at the end", false, 0, Qt::ElideRight},
                            {"elided in the middle", false, 0, Qt::ElideMiddle},
                            {"wrapped to one line", true, 1, Qt::ElideRight},
                            {"wrapped to two lines", true, 2, Qt::ElideRight}};
    // The loop casts each number from 0 to caption2 back to a style, so the enumerators must be
    // consecutive. A style with a value above caption2 would not be tested.
    for (int style = 0; style <= static_cast<int>(Style::TextStyle::caption2); ++style) {
        for (const Style::Weight weight : {Style::Weight::regular, Style::Weight::semibold, Style::Weight::bold}) {
            for (const Shape& shape : shapes) {
                for (const QString& text : texts) {
                    TextLabel label(text);
                    label.setTextStyle(static_cast<Style::TextStyle>(style), weight);
                    label.setElide(shape.elide);
                    if (shape.wrap) label.setWrap(true, shape.maxLines);
                    // Wrapped text gets at most 400 pixels of width: past that, one line is too few.
                    if (shape.maxLines == 1 && label.sizeHint().width() >= 400) continue;
                    // The hint is taken last because style, weight and wrapping all have to be set
                    // before it can describe the final text.
                    label.resize(label.sizeHint());
                    EXPECT_FALSE(label.isElided()) << shape.what << ", style " << style << ", weight "
                                                   << static_cast<int>(weight) << ": " << text.toStdString();
                }
            }
        }
    }
}

// At 100 % a path's underscores were cut: the monospaced caption's whole-pixel descent (2 for
// 2.36) left the underscore's bottom row outside the line. A label at its own size draws as
// much ink as the same text drawn without any bounds.
TEST(TextLabel, UnderscoresAreDrawnWholeAtOneHundredPercent) {
    // Adds up darkness over an image with an opaque white background: a white pixel adds 0, a
    // black one 255 and a half-covered edge pixel of grey 128 adds 127. Partly drawn rows
    // therefore count in proportion.
    const auto ink = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const QString text = QStringLiteral("____");
    for (int style = 0; style <= static_cast<int>(Style::TextStyle::caption2); ++style) {
        for (const bool mono : {false, true}) {
            SCOPED_TRACE("style " + std::to_string(style) + (mono ? ", monospaced" : ""));
            TextLabel label(text);
            label.setTextStyle(static_cast<Style::TextStyle>(style));
            label.setMonospaced(mono);
            label.setColor(Qt::black);
            label.resize(label.sizeHint());
            // A new QImage has a device pixel ratio of 1, so each logical pixel is one image
            // pixel, which is the 100 % scale this test is about.
            QImage drawn(label.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::white);
            label.render(&drawn);
            // The reference has room on both sides of the baseline. For a label 16 pixels high the
            // image has 48 rows with the baseline at 16, leaving 32 rows below for the underscore.
            QImage free(label.width(), label.height() * 3, QImage::Format_ARGB32_Premultiplied);
            free.fill(Qt::white);
            {
                // The inner block ends the painter before the image is read by ink().
                QPainter painter(&free);
                painter.setFont(label.font());
                painter.setPen(Qt::black);
                painter.drawText(QPointF(0, label.height()), text);
            }
            // If neither image had ink, the comparison below would be 0 >= 0 and pass, so the
            // reference must have drawn something first.
            ASSERT_GT(ink(free), 0);
            // A tenth may be lost to differences in edge smoothing between the two drawings. With
            // 1000 in the reference, the label needs at least 900.
            EXPECT_GE(ink(drawn), 0.9 * ink(free));
        }
    }
}

TEST(TextLabel, LevelFollowsThePaletteOfEachAppearance) {
    TextLabel label(QStringLiteral("Metin"));
    label.setLevel(Style::Level::secondary);
    render::render(label, Mode::light, 100);
    const QColor light = label.textColor();
    // The level is set once and the label is drawn again in the other appearance, so the colour
    // has to be worked out from the current palette. Each colour is read straight after its own
    // render.
    render::render(label, Mode::dark, 100);
    const QColor dark = label.textColor();
    EXPECT_LT(light.lightness(), 80);
    EXPECT_GT(dark.lightness(), 180);
    EXPECT_LT(dark.alphaF(), 1.0f);
}

TEST(TextLabel, SafetyDotsDrawInColour) {
    const struct {
        const char* dot;
        int hue;
    } dots[] = {{"🟢", 100}, {"🟡", 45}, {"🔴", 0}};
    // The counter gives the images separate names, dot0 to dot2.
    int n = 0;
    for (const auto& d : dots) {
        TextLabel label(QString::fromUtf8(d.dot), Style::TextStyle::body);
        const QImage image = render::render(label, Mode::light, label.sizeHint().width() + 4, 0,
                                            QStringLiteral("dot%1").arg(n++));
        // The emoji font's own colour, not a grey glyph.
        EXPECT_GT(render::shareOfHue(image, d.hue), 0.15) << d.dot;
    }
}

TEST(StyleKit, WidgetsDrawInBothAppearancesAndDarkIsDarker) {
    QWidget panel;
    // The widgets are created without a parent and pass to the panel through the layouts, so
    // destroying the panel on the stack frees them. The card joins the column only after it has
    // been filled.
    auto* column = new QVBoxLayout(&panel);
    auto* card = new Card;
    auto* inside = card->box();
    inside->addWidget(new TextLabel(QStringLiteral("Başlık"), Style::TextStyle::headline));
    auto* warning = new SymbolLabel("exclamationmark.triangle", QStringLiteral("Kalıcı silinir, geri alınamaz."),
                                    Style::TextStyle::caption);
    warning->setColor(Style::color(Style::SystemColor::red, false));
    inside->addWidget(warning);
    inside->addWidget(new Divider);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new Button(QStringLiteral("Vazgeç"), Button::Kind::bordered));
    auto* clean = new Button(QStringLiteral("Temizle"), Button::Kind::prominent);
    clean->setSymbol("trash");
    buttons->addWidget(clean);
    auto* reveal = new Button(QString(), Button::Kind::borderless);
    reveal->setSymbol("magnifyingglass");
    buttons->addWidget(reveal);
    inside->addLayout(buttons);
    column->addWidget(card);

    const QImage light = render::render(panel, Mode::light, 420, 0, QStringLiteral("stylekit"));
    const QImage dark = render::render(panel, Mode::dark, 420, 0, QStringLiteral("stylekit"));
    EXPECT_FALSE(render::isBlank(light));
    EXPECT_FALSE(render::isBlank(dark));
    // Both pictures come from the same widgets, so the drop of more than 0.3 in luminance has to
    // come from the appearance.
    EXPECT_LT(render::luminance(dark), render::luminance(light) - 0.3);
    EXPECT_TRUE(render::cutTexts(panel).isEmpty());
    // The prominent button is filled with the accent.
    const QRect fill = clean->geometry().translated(card->pos()).adjusted(4, 3, -4, -3);
    const QColor accent = Style::accent(AppAppearance::palette(Mode::dark));
    // The rectangle is in logical pixels while the image is in device pixels, so position and size
    // are both multiplied by the ratio. Half is enough because the label and symbol cover part of
    // the fill.
    EXPECT_GT(render::share(light.copy(QRect(fill.topLeft() * render::ratio, fill.size() * render::ratio)),
                            Style::accent(AppAppearance::palette(Mode::light)), 20),
              0.5);
    EXPECT_GT(render::share(dark.copy(QRect(fill.topLeft() * render::ratio, fill.size() * render::ratio)), accent, 20),
              0.5);
}

TEST(StyleKit, ContrastRatioOfTwoColours) {
    struct Case {
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},         // order does not matter
        {QColor(118, 118, 118), Qt::white, 4.54},  // the web's smallest grey passing 4.5:1
        {QColor(40, 40, 40), QColor(40, 40, 40), 1.0},
        {QColor(255, 0, 0, 10), Qt::white, 4.0},   // alpha is ignored
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance. Black and white give
    // 1.05 / 0.05 = 21, and pure red with luminance 0.2126 gives 1.05 / 0.2626, about 4.0.
    for (const Case& c : cases) EXPECT_NEAR(Style::contrast(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
    // A fully transparent colour on top must leave the background exactly as it was, with no trace
    // of its white.
    EXPECT_EQ(Style::composite(QColor(255, 255, 255, 0), QColor(30, 30, 32)), QColor(30, 30, 32));
}

// A disabled button faded to 40 % left "697,3 MB temizle" at about 1.2:1 on its fill, and a
// faded accent in dark mode still looked clickable.
TEST(Button, DisabledButtonsTurnGreyWithAReadableLabel) {
    for (const Mode mode : {Mode::light, Mode::dark}) {
        const QPalette palette = AppAppearance::palette(mode);
        for (const Button::Kind kind : {Button::Kind::prominent, Button::Kind::bordered, Button::Kind::borderless}) {
            // The colours are first checked as plain values for each kind, then a real prominent
            // button is drawn below to show that painting uses them.
            const Button::Look look = Button::disabledLook(palette, kind);
            SCOPED_TRACE(testing::Message() << "dark " << (mode == Mode::dark) << " kind " << static_cast<int>(kind));
            EXPECT_GE(Style::contrast(look.label, look.fill), 3.0);
            // Grey, not a paler accent.
            EXPECT_LT(look.fill.hsvSaturationF(), 0.1);
            EXPECT_LT(look.label.hsvSaturationF(), 0.1);
        }
        // The disabled fill stands apart from the enabled accent it replaces.
        EXPECT_GT(Style::contrast(Button::disabledLook(palette, Button::Kind::prominent).fill, Style::accent(palette)),
                  1.5);

        QWidget panel;
        auto* row = new QHBoxLayout(&panel);
        auto* clean = new Button(QStringLiteral("697,3 MB temizle"), Button::Kind::prominent);
        clean->setSymbol("trash");
        clean->setEnabled(false);
        row->addWidget(clean);
        const QImage image = render::render(panel, mode, 240, 0, QStringLiteral("button_disabled"));
        const QRect r = clean->geometry();
        const QImage button = image.copy(QRect(r.topLeft() * render::ratio, r.size() * render::ratio));
        const Button::Look look = Button::disabledLook(palette, Button::Kind::prominent);
        EXPECT_GT(render::share(button, look.fill, 6), 0.5);
        // Letter strokes and the symbol cover little of the button, so a share of 3 % is enough to
        // show that the label colour is there.
        EXPECT_GT(render::share(button, look.label, 10), 0.03);
        // Counts pixels near the accent's hue: with less than 1 % of them, neither the fill nor
        // the symbol can still be drawn in the accent.
        EXPECT_LT(render::shareOfHue(button, Style::accent(palette).hue(), 20), 0.01);
    }
}

TEST(Spinner, RunsOnlyWhileVisible) {
    QWidget window;
    auto* spinner = new Spinner(12, &window);
    EXPECT_FALSE(spinner->isSpinning());
    // The attribute has to be set before show(). The widgets then go through the normal show and
    // hide events without a window appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    // The spinner was never shown by itself: showing the parent makes the child visible too, and
    // that must be enough to start it.
    EXPECT_TRUE(spinner->isSpinning());
    spinner->hide();
    EXPECT_FALSE(spinner->isSpinning());
    spinner->show();
    EXPECT_TRUE(spinner->isSpinning());
    // Hiding the window hides the spinner without a hide() call of its own, so it has to react to
    // its real visibility and not just to direct calls.
    window.hide();
    EXPECT_FALSE(spinner->isSpinning());
}
