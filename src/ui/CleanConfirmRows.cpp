// The review page's parts; see the header.
#include "ui/CleanConfirmRows.h"

#include "app/Localize.h"
#include "ui/ConfirmItemList.h"
#include "ui/Divider.h"
#include "ui/ItemRowDelegate.h"
#include "ui/KeyedWidgets.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace F = CleanConfirmFigures;

namespace CleanConfirmParts {

namespace {

// Builds and fills the widgets of a confirmation page: a capsule bar, a warning banner, and groups
// holding foldable category blocks. Data flows one way: the sheet hands figures to setFigures(),
// setItems() and setGroup(), and setGroup() passes each category row on to its block's setRow().
// Clicks go back through the sheet by category and item id, so no part changes the data itself.
// Colours worked out in a paint event follow the palette unaided, while those set on a child label
// or symbol are set again on a palette change.
constexpr int riskLines = 6;

}  // namespace

// Replaces the colour's alpha rather than multiplying it, so any transparency the colour already
// had is lost.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The fill is a function, not a colour, so each paint asks for it with the current palette. It
// must hold a callable: paintEvent() calls it without a check.
Panel::Panel(std::function<QColor(const QPalette&)> fill, int radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_(palette()));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

// A row that reacts to clicks as a whole and draws nothing of a button but a focus ring; its
// size is its layout's.
class HeaderButton : public QAbstractButton {
public:
    // Tab focus only: the row can be reached by keyboard, while a mouse click does not give it
    // focus and so draws no ring.
    explicit HeaderButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The size comes from the layout that CategoryBlock installs on the button; until then the
    // hint is an invalid size.
    QSize sizeHint() const override { return layout() != nullptr ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() != nullptr ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Style::accent(palette()), 2));
        // Inset by 1 because the 2 px pen is centred on the outline: it covers 0 to 2 from the
        // edge, and without the inset its outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

}  // namespace CleanConfirmParts

using CleanConfirmParts::HeaderButton;
using CleanConfirmParts::Panel;
using CleanConfirmParts::riskLines;
using CleanConfirmParts::withAlpha;

CleanConfirmSheet::SpaceBar::SpaceBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("confirmSpaceBar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps a copy of the figures, so the bar can repaint at any time without the groups they came
// from.
void CleanConfirmSheet::SpaceBar::setFigures(const F::SpaceBar& figures) {
    figures_ = figures;
    update();
}

// Paints in layers, each over the last: the faint track, the used part, then the green part on top
// of the used one. At width 500 with used 0.6, offset 0.4 and gain 0.2, the used part runs from 0
// to 300 and green covers 200 to 300.
void CleanConfirmSheet::SpaceBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), barHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    // The clip gives the square-cornered fills below the capsule's round ends, for instance when
    // green starts at 0.
    painter.setClipPath(capsule);
    painter.setPen(Qt::NoPen);
    const QPalette& p = palette();
    painter.fillRect(track, withAlpha(Style::level(p, Style::Level::secondary), 0.15));
    const double w = track.width();
    // Holds each share within the bar's width, whatever figures were set.
    const auto clamp = [](double share) { return std::clamp(share, 0.0, 1.0); };
    painter.setBrush(withAlpha(Style::level(p, Style::Level::primary), 0.35));
    painter.drawRoundedRect(QRectF(0, 0, w * clamp(figures_.usedShare), barHeight), barHeight / 2.0,
                            barHeight / 2.0);
    painter.fillRect(QRectF(w * clamp(figures_.greenOffset), 0, w * clamp(figures_.gainShare), barHeight),
                     Style::color(Style::SystemColor::green, p));
}

// Makes all the item lines once; setItems() later only fills, shows or hides them, so a changed
// selection creates no widgets here. The title's orange depends on the palette and is therefore
// left to recolor() at the end.
CleanConfirmSheet::RiskBanner::RiskBanner(QWidget* parent)
    : Panel([](const QPalette& p) { return withAlpha(Style::color(Style::SystemColor::orange, p), 0.1); }, 10,
            parent),
      title_(new SymbolLabel("exclamationmark.triangle.fill", {}, Style::TextStyle::callout, this)),
      more_(new TextLabel({}, Style::TextStyle::caption, this)) {
    setObjectName(QStringLiteral("confirmRiskBanner"));
    title_->label()->setObjectName(QStringLiteral("confirmRiskTitle"));
    title_->label()->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
    more_->setObjectName(QStringLiteral("confirmRiskMore"));
    more_->setLevel(Style::Level::secondary);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    column->addWidget(title_);
    for (int i = 0; i < riskLines; ++i) {
        Line line{new QWidget(this), new TextLabel({}, Style::TextStyle::caption, this),
                  new TextLabel({}, Style::TextStyle::caption, this), new TextLabel({}, Style::TextStyle::caption, this)};
        line.row->setObjectName(QStringLiteral("confirmRiskLine"));
        line.title->setObjectName(QStringLiteral("confirmRiskLineTitle"));
        line.title->setElide(Qt::ElideRight);
        line.size->setLevel(Style::Level::secondary);
        line.size->setElide(Qt::ElideNone);
        auto* row = new QHBoxLayout(line.row);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // Adding a label to this layout makes line.row its parent, which is why setItems() can
        // hide a whole line by hiding the row.
        row->addWidget(line.dot);
        // The stretch gives the title all the width left over, and it is the part that gets
        // elided; the size keeps its full text.
        row->addWidget(line.title, 1);
        row->addWidget(line.size);
        column->addWidget(line.row);
        lines_.push_back(line);
    }
    column->addWidget(more_);
    auto* advice = new TextLabel(
        L("Bunlar kişisel olabilir ya da kararı sana ait. Emin değilsen aşağıdan tikini kaldır."),
        Style::TextStyle::caption, this);
    advice->setLevel(Style::Level::secondary);
    advice->setWrap(true);
    column->addWidget(advice);
    recolor();
}

// Reads the items during the call and keeps no pointer to them. With 8 items the title counts 8,
// six lines show and the last text says 2 more; with 4 items two lines are hidden and that text is
// too.
void CleanConfirmSheet::RiskBanner::setItems(const std::vector<const ScanItem*>& items) {
    title_->setText(Lf("%lld öğe dikkat gerektiriyor", items.size()));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool shown = i < items.size();
        lines_[i].row->setVisible(shown);
        // A line past the end keeps its old text unseen; going on would index beyond the items.
        if (!shown) continue;
        lines_[i].dot->setText(ItemRowDelegate::safetyDot(items[i]->safety));
        lines_[i].title->setText(QString::fromStdString(items[i]->title));
        lines_[i].size->setText(Style::size(items[i]->bytes));
    }
    // The comparison comes first because the sizes are unsigned: 4 - 6 would wrap to a huge count.
    const std::size_t beyond = items.size() > lines_.size() ? items.size() - lines_.size() : 0;
    more_->setText(Lf("+%lld öğe daha", beyond));
    more_->setVisible(beyond > 0);
}

void CleanConfirmSheet::RiskBanner::recolor() { title_->setColor(Style::color(Style::SystemColor::orange, palette())); }

// The title holds a colour already worked out from the old palette, so it must be set again. The
// panel's own fill needs nothing, being asked for at each paint.
void CleanConfirmSheet::RiskBanner::changeEvent(QEvent* event) {
    Panel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolor();
}

// Belongs to one category id for its whole life; setRow() changes what is shown but not the id
// that the click handlers use. Members are initialised in declaration order, so header_ must stay
// declared before the labels and symbols that take it as parent. The sheet is held by reference
// and must outlive the block.
CleanConfirmSheet::CategoryBlock::CategoryBlock(CleanConfirmSheet& sheet, Uuid id, QWidget* parent)
    : QWidget(parent),
      sheet_(sheet),
      id_(id),
      header_(new HeaderButton(this)),
      chevron_(new SymbolView("chevron.right", 10, header_)),
      icon_(new SymbolView({}, 14, header_)),
      name_(new TextLabel({}, Style::TextStyle::body, header_)),
      summary_(new TextLabel({}, Style::TextStyle::body, header_)),
      items_(new ConfirmItemList([&sheet, id](const Uuid& item) { sheet.dropItem(id, item); }, this)) {
    setObjectName(QStringLiteral("confirmCategory"));
    header_->setObjectName(QStringLiteral("confirmCategoryHeader"));
    name_->setObjectName(QStringLiteral("confirmCategoryName"));
    summary_->setObjectName(QStringLiteral("confirmCategorySummary"));
    chevron_->setLevel(Style::Level::secondary);
    icon_->setLevel(Style::Level::secondary);
    icon_->setFixedWidth(18);
    name_->setElide(Qt::ElideRight);
    summary_->setLevel(Style::Level::secondary);
    summary_->setElide(Qt::ElideNone);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(chevron_);
    row->addWidget(icon_);
    row->addWidget(name_, 1);
    row->addWidget(summary_);
    // Without this the labels and symbols would be the targets of mouse events over them; now a
    // press anywhere in the row reaches the header button.
    for (QWidget* w : std::initializer_list<QWidget*>{chevron_, icon_, name_, summary_})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    items_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(items_);
    column->addWidget(new Divider(Qt::Horizontal, this));
    // clicked comes from the keyboard as well as the mouse, so a focused header can be folded with
    // the space key.
    connect(header_, &QAbstractButton::clicked, this, [this] { sheet_.toggleExpanded(id_); });
}

// Called on a refresh and on each fold or unfold. The count and size in the summary cover the
// whole row even while it is folded.
void CleanConfirmSheet::CategoryBlock::setRow(const F::Row& row, bool expanded) {
    chevron_->setSymbol(expanded ? "chevron.down" : "chevron.right");
    icon_->setSymbol(row.category->icon);
    name_->setText(L(row.category->name));
    summary_->setText(Lf("%lld · %@", row.items.size(), Style::size(row.bytes())));
    // A folded block passes an empty list, so the item list is given entries only while they can
    // be seen.
    items_->setItems(expanded ? row.items : std::vector<const ScanItem*>{});
    items_->setVisible(expanded && !row.items.empty());
}

// blocks_ is built on box_, so box_ must stay declared first. The category blocks are not made
// here but by setGroup(), once there are rows.
CleanConfirmSheet::GroupView::GroupView(CleanConfirmSheet& sheet, QWidget* parent)
    : QWidget(parent),
      sheet_(sheet),
      icon_(new SymbolView({}, 15, this)),
      title_(new TextLabel({}, Style::TextStyle::headline, this)),
      summary_(new TextLabel({}, Style::TextStyle::callout, this)),
      detail_(new TextLabel({}, Style::TextStyle::caption, this)),
      box_(new Panel([](const QPalette& p) { return withAlpha(Style::level(p, Style::Level::secondary), 0.06); },
                     8, this)),
      blocks_(new QVBoxLayout(box_)) {
    setObjectName(QStringLiteral("confirmGroup"));
    title_->setObjectName(QStringLiteral("confirmGroupTitle"));
    summary_->setObjectName(QStringLiteral("confirmGroupSummary"));
    detail_->setObjectName(QStringLiteral("confirmGroupDetail"));
    summary_->setLevel(Style::Level::secondary);
    summary_->setElide(Qt::ElideNone);
    detail_->setLevel(Style::Level::secondary);
    detail_->setWrap(true);
    blocks_->setContentsMargins(0, 0, 0, 0);
    blocks_->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(8);
    heading->addWidget(icon_);
    heading->addWidget(title_, 1);
    heading->addWidget(summary_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(heading);
    column->addWidget(detail_);
    column->addWidget(box_);
}

void CleanConfirmSheet::GroupView::setGroup(const Group& group, const std::set<Uuid>& expanded) {
    objectId = group.id;
    // Kept as a palette-independent name so changeEvent() can work out the icon's colour again
    // without the group.
    color_ = group.color;
    icon_->setSymbol(group.icon);
    icon_->setColor(Style::color(color_, palette()));
    title_->setText(group.title);
    summary_->setText(Lf("%lld öğe · %@", group.count(), Style::size(group.bytes())));
    detail_->setText(group.detail);
    // Blocks are matched by category id. The callbacks give a row's key, make a block for an id
    // and fill it with its row and fold state; they capture `expanded` by reference, so they must
    // not be kept after this call.
    syncKeyed(
        blocks_, blocks, group.rows, [](const F::Row& row) { return row.category->id; },
        [this](const Uuid& id) { return new CategoryBlock(sheet_, id, box_); },
        [&expanded](CategoryBlock* block, const F::Row& row) { block->setRow(row, expanded.contains(row.category->id)); });
}

// Only the icon needs a new colour here: its colour was fixed when the group was set, while the
// box asks for its fill at each paint.
void CleanConfirmSheet::GroupView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) icon_->setColor(Style::color(color_, palette()));
}
