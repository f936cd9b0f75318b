/*
 * Keeps a row of symbol, texts and button in step with what the updater reports as available.
 * refresh() is the one place that fills or hides the banner: the constructor calls it once and
 * each changed() signal calls it again. It also stores the link that the button's click handler
 * reads later, so a click follows the latest refresh. The green is resolved from the palette in
 * refresh(), changeEvent() and paintEvent().
 */
#include "ui/UpdateBanner.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "app/Updater.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UpdateBannerContent.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace {
constexpr int padding = 10;
constexpr int radius = 8;
constexpr float fillOpacity = 0.1f;
}  // namespace

UpdateBanner::UpdateBanner(Updater& updater, QWidget* parent)
    : QWidget(parent),
      updater_(updater),
      symbol_(new SymbolView("arrow.down.circle.fill", 18, this)),
      headline_(new TextLabel({}, Style::TextStyle::caption, this)),
      notes_(new TextLabel({}, Style::TextStyle::caption2, this)),
      button_(new Button(L("Güncelle"), Button::Kind::prominent, this)) {
    setObjectName(QStringLiteral("updateBanner"));
    headline_->setObjectName(QStringLiteral("updateBannerHeadline"));
    notes_->setObjectName(QStringLiteral("updateBannerNotes"));
    button_->setObjectName(QStringLiteral("updateBannerButton"));

    headline_->setTextStyle(Style::TextStyle::caption, Style::Weight::bold);
    headline_->setElide(Qt::ElideRight);
    notes_->setLevel(Style::Level::secondary);
    notes_->setWrap(true, 2);
    button_->setTextStyle(Style::TextStyle::subheadline);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    // Centred as one block when the button makes the row taller than the texts.
    texts->addStretch(1);
    texts->addWidget(headline_);
    texts->addWidget(notes_);
    texts->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);

    connect(button_, &QPushButton::clicked, this, [this] {
        if (target_) Desktop::openUrl(*target_);
    });
    connect(&updater_, &Updater::changed, this, &UpdateBanner::refresh);
    // changed() may have fired before this banner existed, so the present state is read once here
    // instead of waiting for the next signal.
    refresh();
}

void UpdateBanner::refresh() {
    const std::optional<UpdateBannerContent> content = UpdateBannerContent::from(updater_.available());
    // Cleared before the early return, so a banner that hides keeps no link from an earlier
    // update.
    target_.reset();
    if (!content) {
        hide();
        return;
    }
    symbol_->setColor(Style::color(Style::SystemColor::green, palette()));
    headline_->setText(content->headline);
    notes_->setText(content->notes.value_or(QString()));
    // Hidden rather than left empty, so the two stretches centre the headline alone.
    notes_->setVisible(content->notes.has_value());
    target_ = content->target;
    // A banner inside a window appears with it; a banner without a parent is shown by whoever
    // made it (showing it here would open a window of its own).
    if (parentWidget() != nullptr) show();
}

void UpdateBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol keeps the colour it was given, so it is resolved again here; the background needs
    // nothing because paintEvent() resolves its own.
    if (event->type() == QEvent::PaletteChange) symbol_->setColor(Style::color(Style::SystemColor::green, palette()));
}

void UpdateBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Style::color(Style::SystemColor::green, palette());
    fill.setAlphaF(fillOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
