// Painting and pointer handling of the treemap's map area; see the header.
#include "ui/TreemapCanvas.h"

#include "ui/Style.h"
#include "ui/TreemapRules.h"
#include "ui/TreemapView.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Paints the tiles the view hands over and turns pointer positions back into tiles through the
// view's hit test; opening a tile and showing its menu are passed on to the view. For a folder
// change, startCrossFade() takes a snapshot of the old picture, and each paint then lays it over
// the new tiles with falling opacity until the animation ends and drops it.
constexpr double kRadius = 4;
constexpr double kPadding = 5;
constexpr int kFadeMs = 250;

QColor paletteColor(int index, const QPalette& palette) {
    using C = Style::SystemColor;
    static constexpr C order[] = {C::blue,  C::purple, C::orange, C::teal, C::pink,   C::green, C::indigo,
                                  C::red,   C::mint,   C::brown,  C::cyan, C::yellow, C::gray};
    // The array has 13 entries, so kGray (12) is its last index; the clamp keeps other numbers
    // inside it, 20 giving gray and -1 blue.
    return Style::color(order[std::clamp(index, 0, TreemapRules::kGray)], palette);
}

// Tooltips are data (file names): shown as plain text even when a name looks like markup.
QString plainTooltip(const QString& text) { return "<qt>" + text.toHtmlEscaped() + "</qt>"; }

}  // namespace

TreemapCanvas::TreemapCanvas(TreemapView& view) : QWidget(&view), view_(view) {
    setObjectName("treemapCanvas");
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TreemapCanvas::startCrossFade() {
    if (!isVisible() || width() <= 0 || height() <= 0) return;
    // grab() runs paintEvent(), so this must happen while the view still shows the old folder. If
    // a fade is still running, its current mix becomes the new snapshot and the picture does not
    // jump.
    fadeFrom_ = grab();
    if (animation_ == nullptr) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(kFadeMs);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        animation_->setStartValue(1.0);
        animation_->setEndValue(0.0);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            fade_ = v.toDouble();
            update();
        });
        connect(animation_, &QVariantAnimation::finished, this, [this] {
            fadeFrom_ = QPixmap();
            update();
        });
    }
    // start() does nothing on a running animation, so a fade in progress is stopped first to get
    // the full duration again. stop() does not emit finished, so the snapshot just taken survives.
    animation_->stop();
    fade_ = 1.0;
    animation_->start();
}

void TreemapCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QFont nameFont = Style::font(Style::TextStyle::caption, Style::Weight::bold);
    const QFont sizeFont = Style::font(Style::TextStyle::caption2);
    const int nameHeight = QFontMetrics(nameFont).height();

    for (const auto& tile : view_.tiles()) {
        if (tile.frame.width() <= 0 || tile.frame.height() <= 0) continue;
        const QColor base = paletteColor(tile.colorIndex, pal);
        QLinearGradient gradient(tile.frame.topLeft(), tile.frame.bottomLeft());
        gradient.setColorAt(0, base.lighter(118));
        gradient.setColorAt(1, base);
        QPainterPath shape;
        shape.addRoundedRect(tile.frame, kRadius, kRadius);
        p.setOpacity(tile.opacity);
        p.fillPath(shape, gradient);
        // Only the fill is translucent; the label is drawn at full opacity.
        p.setOpacity(1.0);
        if (!tile.label) continue;
        p.save();
        // The size text's rectangle is as tall as the padded tile yet starts a line lower, so it
        // can run past the bottom edge. The clip cuts it there, and restore() lifts the clip
        // before the next tile.
        p.setClipPath(shape);
        p.setPen(Qt::white);
        const QRectF text = tile.frame.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        p.setFont(nameFont);
        p.drawText(QRectF(text.left(), text.top(), text.width(), nameHeight), Qt::AlignLeft | Qt::AlignTop,
                   tile.labelName);
        p.setFont(sizeFont);
        p.drawText(QRectF(text.left(), text.top() + nameHeight + 1, text.width(), text.height()),
                   Qt::AlignLeft | Qt::AlignTop, tile.sizeText);
        p.restore();
    }
    if (!fadeFrom_.isNull()) {
        p.setOpacity(fade_);
        p.drawPixmap(0, 0, fadeFrom_);
    }
}

void TreemapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const TreemapTile* tile = view_.tileAt(event->position())) view_.openTile(*tile);
}

void TreemapCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (const TreemapTile* tile = view_.tileAt(event->pos())) view_.showMenu(*tile, event->globalPos());
}

bool TreemapCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The rectangle given to showText() makes the tip go away once the pointer leaves that
        // tile. In a gap the old tip is hidden, and the event counts as handled there too.
        if (const TreemapTile* tile = view_.tileAt(help->pos()))
            QToolTip::showText(help->globalPos(), plainTooltip(tile->tooltip), this, tile->frame.toRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
