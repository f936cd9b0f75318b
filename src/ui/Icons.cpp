// The table is a constant array; SVG texts and rendered pixmaps are cached in function-local
// statics that only the main thread touches.
#include "ui/Icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

// filled / cut: bit i set = the i-th drawing element of the SVG is filled with the tint, or cut
// out of the filled body. Other elements are stroked as usual.
struct Entry {
    // Both views point at string literals, which live as long as the program. That is why names()
    // can hand them out without copying.
    std::string_view name;
    std::string_view file;
    std::uint32_t filled = 0;
    std::uint32_t cut = 0;
};

// Stands in for a name that is not in the table, both when drawing and when file() is asked for a
// path.
constexpr std::string_view genericFile = "circle-dashed";

// Masks count drawing elements from the lowest bit, in the order they appear in the SVG. For
// "checkmark.square.fill", 0b1 fills element 0 (the body) and 0b10 cuts out element 1. Reordering
// the shapes inside an SVG file therefore means adjusting its masks. One file may serve several
// names, as "square-check" would for an outline and a filled form.
constexpr std::array table{
    // Scan categories.
    Entry{"folder.fill", "folder", 0b1},
    Entry{"sparkles", "sparkles"},
    Entry{"shippingbox.and.arrow.backward", "package-open"},
    Entry{"shippingbox", "package"},
    Entry{"iphone", "smartphone"},
    Entry{"hammer", "hammer"},
    Entry{"film.stack", "film"},
    Entry{"doc.text.magnifyingglass", "file-search"},
    Entry{"doc.on.doc", "copy"},
    Entry{"cube.transparent", "container"},
    Entry{"cube.box", "box"},
    Entry{"brain", "brain"},
    Entry{"arrow.down.circle", "circle-arrow-down"},
    Entry{"archivebox", "archive"},
    // Interface symbols.
    Entry{"wind", "wind"},
    Entry{"square", "square"},
    Entry{"checkmark.square.fill", "square-check", 0b1, 0b10},
    Entry{"chevron.right", "chevron-right"},
    Entry{"chevron.down", "chevron-down"},
    Entry{"terminal", "terminal"},
    Entry{"arrow.uturn.backward.circle", "undo-2"},
    Entry{"exclamationmark.triangle", "triangle-alert"},
    Entry{"exclamationmark.triangle.fill", "triangle-alert", 0b1, 0b110},
    Entry{"checkmark.shield", "shield-check"},
    Entry{"checkmark.shield.fill", "shield-check", 0b1, 0b10},
    Entry{"checkmark.seal.fill", "badge-check", 0b1, 0b10},
    Entry{"checkmark.circle", "circle-check"},
    Entry{"checkmark.circle.fill", "circle-check", 0b1, 0b10},
    Entry{"folder", "folder"},
    Entry{"questionmark.folder", "folder-search"},
    Entry{"magnifyingglass", "search"},
    Entry{"house", "house"},
    Entry{"chart.bar.doc.horizontal", "file-chart-column"},
    Entry{"waveform.path.ecg", "activity"},
    Entry{"shippingbox.fill", "package"},
    Entry{"stop.circle", "circle-stop"},
    Entry{"xmark.app", "square-x"},
    Entry{"arrow.clockwise", "rotate-cw"},
    Entry{"moon.zzz.fill", "moon", 0b1},
    Entry{"arrow.down.app", "square-arrow-down"},
    Entry{"app.fill", "square", 0b1},
    Entry{"info.circle", "info"},
    Entry{"arrow.down.circle.fill", "circle-arrow-down", 0b1, 0b110},
    Entry{"clock.arrow.circlepath", "history"},
    Entry{"hand.tap", "pointer"},
    Entry{"lock", "lock"},
    Entry{"lock.shield", "shield-lock"},
    Entry{"icloud.and.arrow.up", "cloud-upload"},
    Entry{"wand.and.stars", "wand-sparkles"},
    Entry{"trash", "trash-2"},
    Entry{"trash.fill", "trash-2", 0b100, 0b11},
    Entry{"bolt.fill", "zap", 0b1},
    Entry{"gearshape", "settings"},
    Entry{"gearshape.fill", "settings", 0b1, 0b10},
    Entry{"hourglass", "hourglass"},
    Entry{"square.stack.3d.up", "layers"},
    Entry{"shield.lefthalf.filled", "shield-half"},
    Entry{"minus.circle", "circle-minus"},
};

// Linear, exact and case-sensitive search; the first match wins, so a second entry with the same
// name would never be reached. The pointer leads into the constant table and stays valid.
const Entry* find(std::string_view name) {
    for (const Entry& e : table) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

QString resourceOf(std::string_view file) {
    // The length is passed explicitly because a string_view need not end in a null character.
    return QStringLiteral(":/icons/") + QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())) +
           QStringLiteral(".svg");
}

// The SVG split into its opening (everything before the first drawing element), its drawing
// elements and its closing tag.
struct Svg {
    QString head;
    QStringList elements;
};

// Reads and splits each resource once. The reference points into the hash, which may move its
// values when it grows, so use it before the next call that could insert, as draw() does.
const Svg& svgOf(const QString& resource) {
    static QHash<QString, Svg> cache;
    auto it = cache.find(resource);
    if (it != cache.end())
        return *it;
    QFile f(resource);
    QString text;
    // A resource that cannot be opened leaves the text empty. The empty result is cached as well,
    // so the file is not tried again.
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    // Matches self-closing shapes only. A shape written with a separate closing tag would not be
    // captured, and the bit positions of the shapes after it would shift. Whatever stands between
    // two captured shapes, such as a group tag, is dropped.
    static const QRegularExpression element(
        QStringLiteral(R"(<(?:path|rect|circle|line|polyline|polygon|ellipse)\b[^>]*/>)"));
    Svg svg;
    auto matches = element.globalMatch(text);
    qsizetype first = -1;
    while (matches.hasNext()) {
        const auto m = matches.next();
        if (first < 0)
            first = m.capturedStart();
        svg.elements << m.captured();
    }
    svg.head = first < 0 ? text : text.left(first);
    return *cache.insert(resource, svg);
}

QString withFill(QString element, const QString& color) {
    // Captured elements end in a slash and an angle bracket, so size minus 2 is the spot just
    // before them. The element must not have a fill attribute already, since XML forbids repeating
    // one.
    element.insert(element.size() - 2, QStringLiteral(" fill=\"") + color + QStringLiteral("\" "));
    return element;
}

QImage renderSvg(const QString& text, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised memory; it must be cleared or the background would show
    // leftovers.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(text.toUtf8());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// Works in up to three passes: render the body in the opaque tint, erase the cut elements from it,
// then scale the whole image by the colour's alpha. Unknown names take the generic file with both
// masks at zero, so its elements are only stroked.
QImage draw(std::string_view name, const QColor& color, int pixels) {
    const Entry* entry = find(name);
    const Svg& svg = svgOf(resourceOf(entry != nullptr ? entry->file : genericFile));
    // HexRgb leaves the alpha out on purpose; it is applied once at the end.
    const QString tint = color.name(QColor::HexRgb);
    const std::uint32_t filled = entry != nullptr ? entry->filled : 0;
    const std::uint32_t cut = entry != nullptr ? entry->cut : 0;
    QString body = svg.head;
    QString holes = svg.head;
    for (qsizetype i = 0; i < svg.elements.size(); ++i) {
        // The masks have 32 bits, so an icon may have at most 32 drawing elements; shifting
        // further would be undefined.
        const std::uint32_t bit = 1u << i;
        // Cut wins over filled. With filled 0b1 and cut 0b110, element 0 goes into the body with a
        // fill, while elements 1 and 2 go only into the holes.
        if ((cut & bit) != 0)
            holes += svg.elements[i];
        else
            body += (filled & bit) != 0 ? withFill(svg.elements[i], tint) : svg.elements[i];
    }
    body += QStringLiteral("</svg>");
    holes += QStringLiteral("</svg>");
    // Done on the assembled text so that it also covers a colour set on the opening tag, which the
    // strokes inherit.
    body.replace(QStringLiteral("currentColor"), tint);
    QImage image = renderSvg(body, pixels);
    if (cut != 0) {
        holes.replace(QStringLiteral("currentColor"), QStringLiteral("#000000"));
        QPainter painter(&image);
        // DestinationOut removes the body wherever the holes image is opaque. Only the alpha of
        // the source counts, so the black used for the holes never shows.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(0, 0, renderSvg(holes, pixels));
    }
    if (color.alpha() < 255) {
        QPainter painter(&image);
        // DestinationIn multiplies each pixel's alpha by the tint's: at alpha 128 an opaque pixel
        // ends at 128. Drawing with a translucent tint from the start would make overlapping fills
        // and strokes look denser than the rest.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(image.rect(), QColor(0, 0, 0, color.alpha()));
    }
    return image;
}

// Renders on demand through Icons::pixmap, so repeated paints are served from its cache. Mode and
// state are ignored: a disabled or selected icon looks the same as a normal one.
class SymbolEngine : public QIconEngine {
public:
    // The name is copied into a std::string because the icon can outlive the text behind the
    // caller's view.
    SymbolEngine(std::string_view name, QColor color) : name_(name), color_(std::move(color)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        // The symbol is square, so it uses the shorter side and is centred along the longer one.
        // In a 20 × 16 rectangle the side is 16 and the symbol starts 2 to the right.
        const int side = std::min(rect.width(), rect.height());
        const QPixmap pm = Icons::pixmap(name_, color_, side, dpr);
        painter->drawPixmap(QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side),
                            pm);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return Icons::pixmap(name_, color_, std::min(size.width(), size.height()));
    }
    QIconEngine* clone() const override { return new SymbolEngine(name_, color_); }

private:
    std::string name_;
    QColor color_;
};

}  // namespace

namespace Icons {

QPixmap pixmap(std::string_view name, const QColor& color, int size, qreal dpr) {
    static QHash<QString, QPixmap> cache;
    // Rounds to whole device pixels: size 13 at ratio 1.5 gives 19.5, hence 20. The minimum of 1
    // avoids a null image, which cannot be painted on.
    const int pixels = std::max(1, static_cast<int>(std::lround(size * dpr)));
    // The ratio is part of the key although the pixel count already reflects it: 16 at 2.0 and 32
    // at 1.0 are both 32 pixels wide, but the pixmaps carry different ratios and lay out
    // differently. The colour is keyed with its alpha.
    const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + u'|' +
                        QString::number(color.rgba(), 16) + u'|' + QString::number(pixels) + u'|' +
                        QString::number(dpr);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QPixmap pm = QPixmap::fromImage(draw(name, color, pixels));
    pm.setDevicePixelRatio(dpr);
    cache.insert(key, pm);
    return pm;
}

// QIcon takes ownership of the engine.
QIcon icon(std::string_view name, const QColor& color) { return QIcon(new SymbolEngine(name, color)); }

bool known(std::string_view name) { return find(name) != nullptr; }

QString file(std::string_view name) {
    const Entry* entry = find(name);
    return resourceOf(entry != nullptr ? entry->file : genericFile);
}

std::vector<std::string_view> names() {
    std::vector<std::string_view> out;
    for (const Entry& e : table)
        out.push_back(e.name);
    return out;
}

}  // namespace Icons
