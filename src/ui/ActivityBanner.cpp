// The forecast banner; see the header.
#include "ui/ActivityBanner.h"

#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

using ActivityRules::Banner;

ActivityBanner::ActivityBanner(QWidget* parent)
    : QWidget(parent), symbol_(new SymbolView("checkmark.seal.fill", 14)), text_(new TextLabel({}, Style::TextStyle::caption)) {
    setObjectName("activityBanner");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    text_->setObjectName("activityBannerText");
    text_->setWrap(true);
    row->addWidget(text_, 1);
}

// Measuring and calm both leave the switch and share green. With no default label, a compiler can
// warn here when Banner gains a value.
Style::SystemColor ActivityBanner::tone() const {
    switch (state_) {
    case Banner::fillingFast: return Style::SystemColor::red;
    case Banner::filling: return Style::SystemColor::orange;
    case Banner::measuring:
    case Banner::calm: break;
    }
    return Style::SystemColor::green;
}

// The new state has to be stored first because tone() reads state_, not the argument. Going from
// calm to filling, for example, swaps the seal for the triangle, turns the symbol orange and makes
// the text bold.
void ActivityBanner::setState(Banner state, const QString& text) {
    state_ = state;
    const bool filling = state == Banner::fillingFast || state == Banner::filling;
    symbol_->setSymbol(filling ? "exclamationmark.triangle.fill" : "checkmark.seal.fill");
    symbol_->setColor(Style::color(tone(), palette()));
    if (filling)
        text_->setTextStyle(Style::TextStyle::caption, Style::Weight::bold);
    else
        text_->setTextStyle(Style::TextStyle::caption);
    text_->setText(text);
    // The tint is drawn in paintEvent from state_, so a change of state shows there only after a
    // repaint.
    update();
}

void ActivityBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool filling = state_ == Banner::fillingFast || state_ == Banner::filling;
    QColor fill = Style::color(tone(), palette());
    fill.setAlphaF(filling ? 0.12F : 0.08F);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, fill);
}

// Only the symbol holds a colour worked out earlier; the background asks tone() and the palette
// again at each paint.
void ActivityBanner::changeEvent(QEvent* event) {
    // The banner may be built before its window turns dark: the symbol follows the palette.
    if (event->type() == QEvent::PaletteChange) symbol_->setColor(Style::color(tone(), palette()));
    QWidget::changeEvent(event);
}
