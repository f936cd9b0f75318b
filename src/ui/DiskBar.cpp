// Pure fill rule plus painting.
#include "ui/DiskBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Turns a used share into a fill width and colour and paints them over a track. diskBarFill()
// holds the rule apart from any widget; setUsedFraction() stores the raw value, and each paint
// applies the rule anew.
constexpr int barHeight = 8;
constexpr qreal radius = 4.0;
}  // namespace

DiskBarFill diskBarFill(double usedFraction) {
    // Clamping would let NaN through, and it would also pass the w <= 0 test when painting.
    if (std::isnan(usedFraction))
        return {0.0, Style::SystemColor::red};
    // Limits belong to the higher band: 0.75 is orange, 0.9 red.
    const Style::SystemColor color = usedFraction < 0.75  ? Style::SystemColor::green
                                     : usedFraction < 0.9 ? Style::SystemColor::orange
                                                          : Style::SystemColor::red;
    return {std::clamp(usedFraction, 0.0, 1.0), color};
}

DiskBar::DiskBar(double usedFraction, QWidget* parent) : QWidget(parent), usedFraction_(usedFraction) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiskBar::setUsedFraction(double usedFraction) {
    usedFraction_ = usedFraction;
    update();
}

QSize DiskBar::sizeHint() const { return QSize(120, barHeight); }

void DiskBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
    painter.setBrush(Style::level(palette(), Style::Level::quaternary));
    painter.drawRoundedRect(track, radius, radius);
    const DiskBarFill fill = diskBarFill(usedFraction_);
    const qreal w = fill.fraction * track.width();
    if (w <= 0)
        return;
    painter.setBrush(Style::color(fill.color, palette()));
    // Narrow fills get a smaller horizontal radius: a width of 4 gives 2, not 4.
    painter.drawRoundedRect(QRectF(track.left(), track.top(), w, track.height()), std::min(radius, w / 2), radius);
}
