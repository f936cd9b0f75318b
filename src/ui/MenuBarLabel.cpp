/*
 * Draws the badge from back to front with one painter: filled shape, rim, faint mark, then the
 * number as a shadow and again in white. Each measure follows from `size`, with lower bounds for
 * the rim, the font and the shadow's offset. No state is kept between calls, so the same arguments
 * can be drawn again at another size, which is how icon() builds its set.
 */
#include "ui/MenuBarLabel.h"

#include "app/Localize.h"
#include "ui/Brand.h"
#include "ui/Icons.h"
#include "ui/Style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace MenuBarLabel {

QString text(int usedPercent, bool isLowDisk, bool hasImage) {
    if (hasImage && isLowDisk) return Lf("⚠︎ %lld%%", usedPercent);
    return Lf("%lld%%", usedPercent);
}

namespace {

// The template recoloured: its alpha with `color`.
QImage tinted(const QImage& glyph, const QColor& color) {
    // Works on a converted copy, so the caller's glyph stays as it was; the format has the alpha
    // channel that the composition below relies on.
    QImage out = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the colour only where the image is already opaque, in proportion to its
    // alpha, so the glyph's soft edges survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

}  // namespace

QImage image(int usedPercent, bool isLowDisk, const std::optional<QImage>& glyph, int size) {
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Half a pixel inside the image, so that a rim 1 pixel wide, centred on this outline, is not
    // cut off at the border.
    const QRectF badge = QRectF(out.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = size * 0.24;
    const QColor fill = isLowDisk ? Style::color(Style::SystemColor::red, false) : Brand::accent();
    QPainterPath shape;
    shape.addRoundedRect(badge, radius, radius);
    p.fillPath(shape, fill);
    // A thin darker rim keeps the badge's edge visible on a panel of a similar colour.
    p.setPen(QPen(fill.darker(150), std::max(1.0, size / 24.0)));
    p.drawPath(shape);

    const QColor white(255, 255, 255);
    const QImage mark = glyph ? tinted(*glyph, white) : Icons::pixmap("wind", white, size).toImage();
    p.setOpacity(0.35);
    p.drawImage(badge.adjusted(size * 0.06, size * 0.06, -size * 0.06, -size * 0.06), mark);
    // Without this reset the digits and their shadow would be drawn at 0.35 too.
    p.setOpacity(1);

    // The number as large as the badge allows: two digits nearly fill it, three shrink.
    const QString number = QString::number(usedPercent);
    QFont font(QString::fromLatin1(Style::fontFamily));
    font.setBold(true);
    font.setPixelSize(std::max(6, static_cast<int>(size * 0.62)));
    const qreal room = size * 0.9;
    // The metrics belong to the font they were made from, so they are rebuilt after each step. At
    // size 22 the font starts at 13 pixels (22 * 0.62 = 13.64, truncated) and shrinks while the
    // number is wider than 19.8; it stops at 6 even if the number is still wider.
    for (QFontMetricsF m(font); m.horizontalAdvance(number) > room && font.pixelSize() > 6; m = QFontMetricsF(font))
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    const QRectF area = QRectF(out.rect());
    // A soft shadow under the digits separates them from the faint mark.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(area.translated(0, std::max(1.0, size / 32.0)), Qt::AlignCenter, number);
    p.setPen(white);
    p.drawText(area, Qt::AlignCenter, number);
    return out;
}

QIcon icon(int usedPercent, bool isLowDisk, const std::optional<QImage>& glyph) {
    QIcon out;
    for (const int size : {16, 22, 24, 32, 48, 64})
        out.addPixmap(QPixmap::fromImage(image(usedPercent, isLowDisk, glyph, size)));
    return out;
}

}  // namespace MenuBarLabel
