// Pure image arithmetic plus one render routine; all on the main thread.
#include "Render.h"

#include "ui/Style.h"
#include "ui/TextLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <cstdlib>

namespace render {

// Layout has to settle before anything is drawn, so the order here matters: palette, show,
// activate, measure, resize, activate again, then paint. The widget stays shown and keeps its new
// size afterwards.
QImage render(QWidget& widget, AppAppearance::Mode mode, int width, int height, const QString& name) {
    Style::setAppearance(&widget, mode);
    // Must come before show(): the widget then gets its show and polish handling without a window
    // appearing.
    widget.setAttribute(Qt::WA_DontShowOnScreen, true);
    widget.show();
    if (widget.layout() != nullptr)
        widget.layout()->activate();
    int h = height;
    // Without a given height, the tallest of the candidates wins: the widget's own height for this
    // width or its size hint, the layout's height for this width, and the minimum size hint.
    // Wrapped text therefore isn't squeezed.
    if (h <= 0) {
        h = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
        if (widget.layout() != nullptr && widget.layout()->hasHeightForWidth())
            h = std::max(h, widget.layout()->totalHeightForWidth(width));
        h = std::max(h, widget.minimumSizeHint().height());
    }
    widget.resize(width, std::max(1, h));
    // The resize changed the space to share out, so the children need their final geometry before
    // painting.
    if (widget.layout() != nullptr)
        widget.layout()->activate();
    QApplication::processEvents();
    // The image is sized in device pixels: a width of 400 gives 400 * 1.5 = 600. Setting the ratio
    // on the image lets the widget paint in logical coordinates and still fill it.
    QImage image(QSize(static_cast<int>(width * ratio), static_cast<int>(widget.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and a widget need not paint its whole area.
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    if (const char* dir = std::getenv("ORBELLE_RENDER_DIR"); dir != nullptr && *dir != '\0' && !name.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        // The mode goes into the file name, so "card" becomes card_dark.png or card_light.png and
        // the two don't overwrite each other.
        const QString suffix = mode == AppAppearance::Mode::dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        image.save(QString::fromLocal8Bit(dir) + u'/' + name + suffix + QStringLiteral(".png"));
    }
    return image;
}

// A null image counts as blank; it has no first pixel to compare with.
bool isBlank(const QImage& image) {
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

double luminance(const QImage& image, const QRect& logical) {
    const qreal dpr = image.devicePixelRatio();
    // Scales the logical region to device pixels and clips it to the image. At ratio 1.5, (10, 10,
    // 20, 20) becomes (15, 15, 30, 30).
    const QRect px = QRect(static_cast<int>(logical.x() * dpr), static_cast<int>(logical.y() * dpr),
                           static_cast<int>(logical.width() * dpr), static_cast<int>(logical.height() * dpr))
                         .intersected(image.rect());
    double sum = 0;
    long count = 0;
    for (int y = px.top(); y <= px.bottom(); ++y) {
        for (int x = px.left(); x <= px.right(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            sum += 0.2126 * static_cast<double>(c.redF()) + 0.7152 * static_cast<double>(c.greenF()) + 0.0722 * static_cast<double>(c.blueF());
            ++count;
        }
    }
    // A region wholly outside the image has no pixels and reads as 0, the same as black.
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

double luminance(const QImage& image) {
    const qreal dpr = image.devicePixelRatio();
    return luminance(image, QRect(0, 0, static_cast<int>(image.width() / dpr), static_cast<int>(image.height() / dpr)));
}

// Fully transparent pixels never match, even when `color` is black, but they still count in the
// total that the hits are divided by.
double share(const QImage& image, const QColor& color, int tolerance) {
    if (image.isNull())
        return 0;
    long hits = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance && c.alpha() > 0)
                ++hits;
        }
    }
    return static_cast<double>(hits) / (static_cast<double>(image.width()) * image.height());
}

double shareOfHue(const QImage& image, int hue, int tolerance) {
    if (image.isNull())
        return 0;
    long hits = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y)).toHsv();
            // Greys have no hue (Qt gives -1), and in pale or dark pixels it means little. Such
            // pixels are no hits but stay in the total.
            if (c.hsvSaturationF() < 0.35f || c.valueF() < 0.35f || c.hsvHue() < 0)
                continue;
            // Hue is a circle, so the shorter way round counts: 350 against 10 differs by 340 one
            // way and 20 the other, which is within the default 25.
            const int d = std::abs(c.hsvHue() - hue) % 360;
            if (std::min(d, 360 - d) <= tolerance)
                ++hits;
        }
    }
    return static_cast<double>(hits) / (static_cast<double>(image.width()) * image.height());
}

QStringList cutTexts(const QWidget& root) {
    QStringList cut;
    for (const TextLabel* label : root.findChildren<TextLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty())
            continue;
        const QWidget* parent = label->parentWidget();
        const bool outside = parent != nullptr && !parent->rect().contains(label->geometry());
        // A wrapping label can fit inside its parent and still lose its last lines when it is
        // lower than its text needs at this width.
        const bool tooLow = label->hasHeightForWidth() && label->height() < label->heightForWidth(label->width());
        if (label->isElided() || outside || tooLow)
            cut << label->text();
    }
    return cut;
}

// Labels come first and buttons after them, so the order isn't that on screen. Repeated texts are
// kept.
QStringList shownTexts(const QWidget& root) {
    QStringList texts;
    for (const TextLabel* label : root.findChildren<TextLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts << label->text();
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root) && !button->text().isEmpty())
            texts << button->text();
    return texts;
}

QStringList namingMacPlaces(const QStringList& texts) {
    // Case matters, and the word boundaries keep ordinary words out: "Machine" doesn't match
    // \bMac\b. "mail" needs a boundary only in front, so "mailbox" is found and "email" is not.
    static const QRegularExpression mac(QStringLiteral(
        R"re(Library|iCloud|iPhone|iOS|\b[Mm]ail|macOS|\bMac\b|Sistem Ayarları|System Settings|Tam Disk|Full Disk)re"));
    QStringList found;
    for (const QString& text : texts)
        if (mac.match(text).hasMatch())
            found << text;
    return found;
}

}  // namespace render
