// A horizontal layout of a SymbolView and a TextLabel sharing one colour.
#include "ui/SymbolLabel.h"

#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>

SymbolLabel::SymbolLabel(std::string symbol, const QString& text, Style::TextStyle style, QWidget* parent)
    : QWidget(parent) {
    const QFontMetrics fm(Style::font(style));
    // The symbol is 2 pixels smaller than its box, which is one font height square. SymbolView
    // centres it there, leaving a pixel on each side, and the top alignment below keeps it beside
    // the first line when the text wraps.
    symbol_ = new SymbolView(std::move(symbol), fm.height() - 2);
    symbol_->setFixedSize(fm.height(), fm.height());
    text_ = new TextLabel(text, style);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Both children were made without a parent; adding them to this widget's layout gives them
    // one, and with it an owner.
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void SymbolLabel::setSymbol(std::string symbol) { symbol_->setSymbol(std::move(symbol)); }

void SymbolLabel::setText(const QString& text) { text_->setText(text); }

// Also drops a colour set earlier by setColor, since both children clear their fixed colour when
// given a level.
void SymbolLabel::setLevel(Style::Level level) {
    symbol_->setLevel(level);
    text_->setLevel(level);
}

void SymbolLabel::setColor(const QColor& color) {
    symbol_->setColor(color);
    text_->setColor(color);
}

void SymbolLabel::setWrap(bool wrap, int maxLines) {
    text_->setWrap(wrap, maxLines);
    // As for the label itself: a fixed height would hide the lines wrapped below the first.
    QSizePolicy policy = sizePolicy();
    // The label's own policy is not enough: the outer layout looks at this widget's policy to
    // decide whether height depends on width. Turning wrap off clears the flag but leaves a
    // Preferred vertical policy in place.
    policy.setHeightForWidth(wrap);
    if (wrap && policy.verticalPolicy() == QSizePolicy::Fixed) policy.setVerticalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
}
