// The X-ray line's bar; see the header.
#include "ui/XRayBar.h"

#include "ui/XRayRules.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

XRayBar::XRayBar(std::int64_t bytes, std::int64_t scale, Style::SystemColor tint, QWidget* parent)
    : QWidget(parent), bytes_(bytes), scale_(scale), tint_(tint) {
    setObjectName("xrayBar");
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double XRayBar::fillWidth() const {
    // barWidth() never returns less than 2, so the min matters when the bar itself is narrower: at
    // width 1 the fill is 1.
    return std::min(static_cast<double>(width()), XRayRules::barWidth(bytes_, width(), scale_));
}

void XRayBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, fillWidth(), height()), 3, 3);
    QColor fill = Style::color(tint_, palette());
    // Scales the colour's own alpha instead of replacing it: 0.8 becomes 0.6.
    fill.setAlphaF(0.75F * fill.alphaF());
    p.fillPath(shape, fill);
}
