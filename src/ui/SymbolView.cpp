// Draws the cached pixmap for the painter's own pixel ratio, so offscreen renders at 1.5 are
// as sharp as the screen.
#include "ui/SymbolView.h"

#include "ui/Icons.h"

#include <QPainter>

SymbolView::SymbolView(std::string symbol, int size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

void SymbolView::setSymbolSize(int size) {
    size_ = size;
    // The size hint follows size_, so the layout must be told. Changing the symbol or colour needs
    // only a repaint.
    updateGeometry();
    update();
}

void SymbolView::setLevel(Style::Level level) {
    level_ = level;
    // A valid fixed colour wins over the level in symbolColor, so it has to be cleared for the new
    // level to show.
    fixed_ = QColor();
    update();
}

void SymbolView::setColor(const QColor& color) {
    fixed_ = color;
    update();
}

QColor SymbolView::symbolColor() const { return fixed_.isValid() ? fixed_ : Style::level(palette(), level_); }

QSize SymbolView::sizeHint() const { return QSize(size_, size_); }

void SymbolView::paintEvent(QPaintEvent*) {
    // An empty symbol paints nothing, but the widget keeps its place in the layout.
    if (symbol_.empty())
        return;
    QPainter painter(this);
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QPixmap pm = Icons::pixmap(symbol_, symbolColor(), size_, dpr);
    const QRect r = rect();
    // The target is in logical pixels, so the symbol covers size_ at any ratio. It is centred:
    // size 14 in an 18-pixel box starts at offset 2.
    painter.drawPixmap(QRect(r.x() + (r.width() - size_) / 2, r.y() + (r.height() - size_) / 2, size_, size_), pm);
}
