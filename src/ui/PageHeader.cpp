// The page's head line; see the header.
#include "ui/PageHeader.h"

#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QHBoxLayout>

PageHeader::PageHeader(const char* symbol, Style::SystemColor tint, const QString& title, QWidget* parent)
    : QWidget(parent), tint_(tint), symbol_(new SymbolView(symbol, 16, this)), line_(new QHBoxLayout(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line_->setContentsMargins(14, 12, 14, 6);
    line_->setSpacing(8);
    symbol_->setColor(Style::color(tint_, palette()));
    line_->addWidget(symbol_);
    auto* label = new TextLabel(title, Style::TextStyle::headline, this);
    label->setElide(Qt::ElideNone);  // short and fixed: it keeps its whole width
    line_->addWidget(label);
    // Pushes whatever addTrailing() appends to the right edge; the symbol and title stay on the
    // left.
    line_->addStretch(1);
}

// Several widgets appear from left to right in the order of the calls.
void PageHeader::addTrailing(QWidget* widget) { line_->addWidget(widget); }

void PageHeader::changeEvent(QEvent* event) {
    // The symbol holds a resolved colour, not the tint, so it has to be resolved again when the
    // palette changes.
    if (event->type() == QEvent::PaletteChange) symbol_->setColor(Style::color(tint_, palette()));
    QWidget::changeEvent(event);
}
