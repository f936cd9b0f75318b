// One row of the live activity page; see the header. An application bundle shows its own icon
// (or the application glyph when it has none readable); every other group its symbol.
#include "ui/ActivityRow.h"

#include "app/Localize.h"
#include "ui/ActivityRules.h"
#include "ui/BundleIcon.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Builds a right-aligned number column. The fixed width keeps figures lined up from row to row
// whatever their text, and eliding is off so that a number is not shortened into a misleading one.
// The label has no parent until the row's layout adopts it.
TextLabel* figure(int width, Style::Level level, Style::Weight weight = Style::Weight::regular) {
    auto* label = new TextLabel({}, Style::TextStyle::caption);
    label->setTextStyle(Style::TextStyle::caption, weight);
    label->setLevel(level);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setElide(Qt::ElideNone);
    label->setFixedWidth(width);
    return label;
}

}  // namespace

// The child widgets start without a parent and are adopted by the row as they enter its layout.
// The constructor only arranges them; the closing setWriter call fills them, so it must stay after
// everything it touches has been created.
ActivityRow::ActivityRow(const WriterStat& writer, QWidget* parent)
    : QWidget(parent),
      icon_(new SymbolView({}, 22)),
      bundleIcon_(new QLabel),
      name_(new TextLabel({}, Style::TextStyle::callout)),
      detail_(new TextLabel({}, Style::TextStyle::caption2)),
      rate_(figure(90, Style::Level::secondary, Style::Weight::bold)),
      since_(figure(80, Style::Level::primary)),
      lifetime_(figure(80, Style::Level::secondary)),
      stop_(new Button({}, Button::Kind::borderless)),
      stopFade_(new QGraphicsOpacityEffect(this)) {
    setObjectName("activityRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);

    icon_->setObjectName("activityIcon");
    icon_->setLevel(Style::Level::secondary);
    icon_->setFixedSize(22, 22);
    row->addWidget(icon_);
    bundleIcon_->setObjectName("activityBundleIcon");
    bundleIcon_->setFixedSize(22, 22);
    row->addWidget(bundleIcon_);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    name_->setObjectName("activityName");
    // An ignored horizontal size hint lets a long name shrink with the row instead of pushing the
    // fixed-width figures out of line. The detail below is treated alike.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_->setObjectName("activityDetail");
    detail_->setLevel(Style::Level::secondary);
    detail_->setElide(Qt::ElideMiddle);
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(name_);
    names->addWidget(detail_);
    row->addLayout(names, 1);

    rate_->setObjectName("activityRate");
    since_->setObjectName("activitySince");
    lifetime_->setObjectName("activityLifetime");
    row->addWidget(rate_);
    row->addWidget(since_);
    row->addWidget(lifetime_);

    stop_->setObjectName("activityStop");
    stop_->setSymbol("stop.circle");
    stop_->setToolTip(L("Kapat"));
    stop_->setFixedWidth(28);
    stop_->setGraphicsEffect(stopFade_);
    // The lambda reads writer_ at the moment of the click, so the signal carries the group from
    // the latest setWriter call and not the one the row was built with.
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (writer_.killable) emit stopRequested(writer_);
    });
    row->addWidget(stop_);

    setWriter(writer);
}

// Fills every part of the row from one group, both at construction and on later ticks. The copy
// into writer_ comes first because showIcon, applyTone and the click handler read the member, not
// the argument.
void ActivityRow::setWriter(const WriterStat& writer) {
    writer_ = writer;
    const Language language = Localize::language();
    showIcon();
    name_->setText(text(writer_.name));
    detail_->setText(text(writer_.detail));
    rate_->setText(text(ActivityRules::rateText(writer_.ratePerSec, L("/sn").toStdString(), language)));
    since_->setText(text(ActivityRules::sinceText(writer_.sinceWatch, language)));
    lifetime_->setText(Style::size(writer_.lifetime));
    stop_->setEnabled(writer_.killable);
    stopFade_->setOpacity(writer_.killable ? 1.0 : 0.2);
    // At full opacity the effect is switched off: it would only cost an offscreen pass.
    stopFade_->setEnabled(!writer_.killable);
    applyTone();
}

// Shows exactly one of the two icon widgets, which share a place in the layout. The symbol is set
// even when a bundle hides it. The pixmap is made for the present pixel ratio and palette, so it
// has to be made again when the palette changes.
void ActivityRow::showIcon() {
    const auto icon = ActivityRules::rowIcon(writer_);
    icon_->setSymbol(icon.symbol);
    if (icon.bundle)
        bundleIcon_->setPixmap(BundleIcon::pixmap(*icon.bundle, 22, devicePixelRatioF(),
                                                  Style::level(palette(), Style::Level::secondary)));
    icon_->setVisible(!icon.bundle);
    bundleIcon_->setVisible(icon.bundle.has_value());
}

double ActivityRow::stopOpacity() const { return stopFade_->opacity(); }

// Colours the rate by its threshold: 25 000 000 bytes per second gives red, 5 000 000 orange, and
// exactly 1 000 000 still secondary. The secondary case passes an invalid colour rather than doing
// nothing, since otherwise a row that had turned red would stay red after slowing down.
void ActivityRow::applyTone() {
    switch (ActivityRules::rateTone(writer_.ratePerSec)) {
    case ActivityRules::Tone::red: rate_->setColor(Style::color(Style::SystemColor::red, palette())); break;
    case ActivityRules::Tone::orange: rate_->setColor(Style::color(Style::SystemColor::orange, palette())); break;
    case ActivityRules::Tone::secondary: rate_->setColor(QColor()); break;
    }
}

// The rate's colour and the bundle pixmap were worked out from the old palette and handed over as
// finished values, so both are worked out again from the group already stored.
void ActivityRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        applyTone();
        showIcon();
    }
    QWidget::changeEvent(event);
}

void ActivityRow::paintEvent(QPaintEvent*) {
    // The divider under the row, at 0.4 of the separator's strength.
    QPainter p(this);
    QColor line = Style::separator(palette());
    line.setAlphaF(0.4F * line.alphaF());
    // The line takes the row's last pixel line: in a row 40 high it is drawn at y = 39. It needs
    // no widget or layout space of its own.
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
}
