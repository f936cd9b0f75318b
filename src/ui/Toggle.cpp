// Painting only; QAbstractButton carries the state and the keyboard handling.
#include "ui/Toggle.h"

#include "ui/Style.h"

#include <QPainter>

namespace {
// Draws the switch straight from the button's checked, enabled and focus state at each paint, so
// no drawing state is kept and a change of side is immediate. The track size also gives the size
// hint, so layout and painting change together.
constexpr int trackW = 34;
constexpr int trackH = 20;
constexpr int knobMargin = 2;
}  // namespace

Toggle::Toggle(QWidget* parent) : QAbstractButton(parent) {
    // Without this the button would never hold a checked state and the knob would stay on the off
    // side.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Toggle::sizeHint() const { return {trackW + 4, trackH + 4}; }

void Toggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF track(2, (height() - trackH) / 2.0, trackW, trackH);
    QColor fill = isChecked() ? Style::accent(pal) : Style::level(pal, Style::Level::quaternary);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, trackH / 2.0, trackH / 2.0);

    const qreal knob = trackH - 2 * knobMargin;
    // The knob is 16 wide; with the track running from 2 to 36, it starts at 4 when off and at 36
    // - 2 - 16 = 18 when on.
    const qreal x = isChecked() ? track.right() - knobMargin - knob : track.left() + knobMargin;
    QColor knobColor(Qt::white);
    if (!isEnabled())
        knobColor.setAlphaF(0.8f);
    p.setBrush(knobColor);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.drawEllipse(QRectF(x, track.top() + knobMargin, knob, knob));

    if (hasFocus()) {
        QColor ring = Style::accent(pal);
        ring.setAlphaF(0.5f);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ring, 2));
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), trackH / 2.0 + 1.5, trackH / 2.0 + 1.5);
    }
}
