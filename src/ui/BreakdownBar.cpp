// The bar is painted; the legend is a grid of small widgets re-flowed when the width changes
// the column count.
#include "ui/BreakdownBar.h"

#include "app/Localize.h"
#include "platform/Saturating.h"
#include "ui/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>


namespace {

// Used by the constructor's spacing, barRect() and heightForWidth() alike, which keeps the painted
// strip and the room reserved for it equal.
constexpr int barHeight = 14;
constexpr int stackSpacing = 8;
constexpr int rowSpacing = 4;

// One legend cell: dot, name, size.
class LegendDot : public QWidget {
public:
    explicit LegendDot(Style::SystemColor color) : color_(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is resolved at each paint, so the dot follows a change between light and dark
        // without a rebuild.
        painter.setBrush(Style::color(color_, palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    Style::SystemColor color_;
};

// The cell is created without a parent; adding it to the grid in rebuildLegend() gives it one, and
// with it an owner.
QWidget* legendCell(const ScanCategory& category) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendDot(categoryColor(category.key)));
    // The name gives way (one line, elided) so the size always shows whole.
    auto* name = new TextLabel(L(category.name), Style::TextStyle::caption2);
    name->setObjectName(QStringLiteral("legendName"));
    name->setElide(Qt::ElideRight);
    // Maximum lets the name shrink below its natural width but not grow past it, so the size stays
    // right beside a short name.
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(name, 1);
    auto* size = new TextLabel(Style::size(category.totalBytes()), Style::TextStyle::caption2);
    size->setObjectName(QStringLiteral("legendSize"));
    size->setTextStyle(Style::TextStyle::caption2, Style::Weight::bold);
    size->setLevel(Style::Level::secondary);
    size->setElide(Qt::ElideNone);
    row->addWidget(size, 0);
    row->addStretch(0);
    return cell;
}

}  // namespace

Style::SystemColor categoryColor(CategoryKey key) {
    using C = Style::SystemColor;
    // There is no default label, so compilers that check enum switches can report a key without a
    // colour. A value outside the listed cases falls through to gray.
    switch (key) {
        case CategoryKey::derivedData: return C::blue;
        case CategoryKey::projectBuilds: return C::purple;
        case CategoryKey::packageCaches: return C::teal;
        case CategoryKey::archives: return C::orange;
        case CategoryKey::simulator: return C::green;
        case CategoryKey::docker: return C::cyan;
        case CategoryKey::duplicates: return C::pink;
        case CategoryKey::downloads: return C::indigo;
        case CategoryKey::largeFiles: return C::brown;
        case CategoryKey::largeFolders: return C::mint;
        case CategoryKey::videoProduction: return C::red;
        case CategoryKey::projectDeps: return C::yellow;
        case CategoryKey::appLeftovers: return C::brown;
        case CategoryKey::systemJunk: return C::cyan;
        case CategoryKey::aiModels: return C::indigo;
    }
    return C::gray;
}

std::int64_t breakdownTotal(const std::vector<ScanCategory>& categories) {
    std::int64_t sum = 0;
    for (const ScanCategory& c : categories)
        sum = Saturating::add(sum, c.totalBytes());
    return std::max<std::int64_t>(sum, 1);
}

// For width 300 and bytes {100, 0, 200} of total 300 the result is 100, 1 and 200. The one-pixel
// minimum can push the sum past the width, here to 301 before any gaps; the clip in paintEvent()
// cuts off what runs over.
std::vector<double> segmentWidths(double width, const std::vector<std::int64_t>& bytes, std::int64_t total) {
    std::vector<double> out;
    out.reserve(bytes.size());
    for (const std::int64_t b : bytes)
        out.push_back(std::max(1.0, width * static_cast<double>(b) / static_cast<double>(total)));
    return out;
}

// n columns need n × minimum + (n − 1) × spacing pixels; adding one spacing to the width turns
// that into a plain division. With the defaults, 466 gives 474 / 158 = 3 columns and 465 gives 2.
// A narrow width still gives 1, so callers can divide by the result.
int legendColumns(int width, int minimum, int spacing) { return std::max(1, (width + spacing) / (minimum + spacing)); }

BreakdownBar::BreakdownBar(std::vector<ScanCategory> categories, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stackSpacing);
    // Keeps the strip that paintEvent() draws into free of legend cells.
    column->addSpacing(barHeight);
    legend_ = new QGridLayout;
    legend_->setContentsMargins(0, 0, 0, 0);
    legend_->setHorizontalSpacing(8);
    legend_->setVerticalSpacing(rowSpacing);
    column->addLayout(legend_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCategories(std::move(categories));
}

void BreakdownBar::setCategories(std::vector<ScanCategory> categories) {
    categories_ = std::move(categories);
    // Zero never equals a real column count, so rebuildLegend() cannot return early and keep cells
    // of the old categories when their number is unchanged.
    columns_ = 0;
    rebuildLegend(legendColumns(width() > 0 ? width() : sizeHint().width()));
    update();
}

void BreakdownBar::rebuildLegend(int columns) {
    // resizeEvent() calls this for every new width; the cells are recreated only when the column
    // count really changes.
    if (columns == columns_ && legend_->count() == static_cast<int>(categories_.size()))
        return;
    columns_ = columns;
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here, the widget first because it is reached through the item.
    while (QLayoutItem* item = legend_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A QGridLayout keeps its column count and stretches after its items are gone. Going from 3
    // columns to 2, the empty third would otherwise still claim a share of the width.
    for (int c = 0; c < legend_->columnCount(); ++c)
        legend_->setColumnStretch(c, 0);
    for (size_t i = 0; i < categories_.size(); ++i) {
        const int index = static_cast<int>(i);
        legend_->addWidget(legendCell(categories_[i]), index / columns, index % columns);
    }
    for (int c = 0; c < columns; ++c)
        legend_->setColumnStretch(c, 1);
    updateGeometry();
}

QRect BreakdownBar::barRect() const { return QRect(0, 0, width(), barHeight); }

int BreakdownBar::heightForWidth(int width) const {
    // Division rounded up: 7 categories at width 480 make 3 columns and (7 + 3 − 1) / 3 = 3 rows,
    // so the height is 14 + 8 + 3 cells + 2 × 4.
    const int rows = (static_cast<int>(categories_.size()) + legendColumns(width) - 1) / legendColumns(width);
    if (rows == 0)
        return barHeight;
    const int cell = QFontMetrics(Style::font(Style::TextStyle::caption2)).height();
    return barHeight + stackSpacing + rows * cell + (rows - 1) * rowSpacing;
}

QSize BreakdownBar::sizeHint() const { return QSize(480, heightForWidth(480)); }

QSize BreakdownBar::minimumSizeHint() const { return QSize(150, barHeight); }

void BreakdownBar::resizeEvent(QResizeEvent* event) {
    rebuildLegend(legendColumns(event->size().width()));
    QWidget::resizeEvent(event);
}

void BreakdownBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    QPainterPath clip;
    clip.addRoundedRect(bar, 5, 5);
    painter.setClipPath(clip);
    // Filled in the order of categories_, because the loop below uses one index for both the width
    // and the colour.
    std::vector<std::int64_t> bytes;
    bytes.reserve(categories_.size());
    for (const ScanCategory& c : categories_)
        bytes.push_back(c.totalBytes());
    const auto widths = segmentWidths(bar.width(), bytes, total());
    qreal x = bar.left();
    for (size_t i = 0; i < widths.size(); ++i) {
        painter.fillRect(QRectF(x, bar.top(), widths[i], bar.height()),
                         Style::color(categoryColor(categories_[i].key), palette()));
        x += widths[i] + 1;
    }
}
