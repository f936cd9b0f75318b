// SVGs are rendered into QImages (safe off the main thread); the statics are never destroyed
// before exit-time users (they are plain function-local statics of value type).
#include "ui/Brand.h"

#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QWidget>

namespace {

// Draws the SVG into a square of the given number of pixels. A missing file and one that does not
// parse both give nullopt, so callers have a single failure to handle.
std::optional<QImage> renderFile(const QString& path, int pixels) {
    if (!QFile::exists(path))
        return std::nullopt;
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return std::nullopt;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill, leftovers would show wherever
    // the SVG paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

}  // namespace

namespace Brand {

QColor accent() { return QColor::fromRgbF(0.13f, 0.62f, 0.85f, 1.0f); }

void tintHighlight(QWidget& widget) {
    QPalette tinted = widget.palette();
    tinted.setColor(QPalette::Highlight, accent());
    widget.setPalette(tinted);
}

std::optional<QImage> loadLogo(const QString& path) { return renderFile(path, 512); }

std::optional<QImage> loadMenuBarImage(const QString& path) {
    auto image = renderFile(path, 36);
    // Set only after drawing: a painter on an image of ratio 2 scales its coordinates, so the
    // 36-pixel target would cover 72.
    if (image)
        image->setDevicePixelRatio(2.0);
    return image;
}

const std::optional<QImage>& logo() {
    // A failed load is kept as well, so it is not tried again.
    static const std::optional<QImage> image = loadLogo(QStringLiteral(":/brand/logo.svg"));
    return image;
}

const std::optional<QImage>& menuBarImage() {
    static const std::optional<QImage> image = loadMenuBarImage(QStringLiteral(":/brand/menubar_template.svg"));
    return image;
}

}  // namespace Brand
