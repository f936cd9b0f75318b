// Fixed one pixel across, expanding along.
#include "ui/Divider.h"

#include "ui/Style.h"

#include <QPainter>

// Draws a separator by filling its whole rectangle; the orientation picks which direction is held
// at the size hint and which one stretches.
Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// The 1 sets the thickness, since Fixed takes the hint exactly.
QSize Divider::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(16, 1) : QSize(1, 16); }

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Style::separator(palette()));
}
