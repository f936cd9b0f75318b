// A 40 ms timer advances the angle; painting draws a faint full ring and a stronger arc.
#include "ui/Spinner.h"

#include "ui/Style.h"

#include <QPainter>

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(40);
    // Each 40 ms tick adds 30 degrees, so a full turn takes 12 ticks, or 480 ms. The modulo keeps
    // the angle within 0 to 330.
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

QSize Spinner::sizeHint() const { return QSize(size_, size_); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the rectangle is inset by half the pen to keep the ring
    // inside the square. Size 12 gives the minimum pen of 1.5, size 28 gives 3.5.
    const qreal pen = std::max(1.5, size_ / 8.0);
    const QRectF r(QPointF((width() - size_) / 2.0 + pen / 2, (height() - size_) / 2.0 + pen / 2),
                   QSizeF(size_ - pen, size_ - pen));
    painter.setPen(QPen(Style::level(palette(), Style::Level::quaternary), pen));
    painter.drawEllipse(r);
    painter.setPen(QPen(Style::level(palette(), Style::Level::secondary), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Subtracting from 90 starts at the top and turns clockwise as the angle grows.
    painter.drawArc(r, (90 - angle_) * 16, -100 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}
