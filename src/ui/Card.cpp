// Paints itself only; children draw over it.
#include "ui/Card.h"

#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>

// Paints a rounded panel behind the contents of its own layout; the default colours are read from
// the palette at each paint, and a new fill or radius only schedules a repaint.
Card::Card(QBoxLayout::Direction direction, QWidget* parent)
    : QWidget(parent), box_(new QBoxLayout(direction, this)), radius_(Style::cardRadius) {
    box_->setContentsMargins(14, 14, 14, 14);
    box_->setSpacing(Style::spacing);
}

void Card::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void Card::setRadius(int radius) {
    radius_ = radius;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in puts the 1 px border on whole pixels: centred on 0.5, it covers 0 to 1.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Style::separator(palette()), 1.0));
    painter.setBrush(fill_.isValid() ? fill_ : Style::cardFill(palette()));
    painter.drawRoundedRect(r, radius_, radius_);
}
