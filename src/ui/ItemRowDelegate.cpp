// Sizes follow the widgets the row was once built of: the checkbox and the chevron measure as
// the kit's borderless symbol buttons (the symbol one line of their font high, 2 pixels of
// padding around it), the texts as one-line labels of their styles.
#include "ui/ItemRowDelegate.h"

#include "app/Localize.h"
#include "ui/Icons.h"
#include "ui/ItemListModel.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Measures and paints an item row without widgets, and tells the view where its parts are.
// geometry() is the centre: painting, tooltips and the view's click tests all use its rectangles,
// so what is drawn and what reacts cannot drift apart. Heights come from fonts measured once in
// the constructor, and the costlier results, wrapped notes and whole row heights, are cached by
// their inputs. The height of an open detail is not cached but asked from the view through
// detailHeight_, where 0 means closed.
constexpr int buttonPad = 2;  // around the symbol of a borderless symbol button
constexpr int textGap = 2;    // between the lines of the texts and of the figures
constexpr int noteLineLimit = 2;

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

// Centres a box vertically in the row: 20 high in a row of 50 that starts at 100, it gets y = 100
// + 15 = 115.
QRect centred(int x, int top, int rowHeight, int width, int height) {
    return {x, top + (rowHeight - height) / 2, width, height};
}

}  // namespace

// Members are initialised in the order the class declares them, so the fonts have to be declared
// ahead of the metrics and heights computed from them. The stored values do not follow a later
// font change.
ItemRowDelegate::ItemRowDelegate(std::function<int(const Uuid&, int)> detailHeight, QObject* parent)
    : QStyledItemDelegate(parent),
      detailHeight_(std::move(detailHeight)),
      title_(Style::font(Style::TextStyle::body)),
      subtitle_(Style::font(Style::TextStyle::caption)),
      note_(Style::font(Style::TextStyle::caption2)),
      size_(Style::font(Style::TextStyle::callout)),
      mode_(Style::font(Style::TextStyle::caption2)),
      dotFont_(Style::font(Style::TextStyle::body)),
      checkboxFont_(Style::font(Style::TextStyle::title3)),
      chevronFont_(Style::font(Style::TextStyle::caption)),
      sizeMetrics_(size_),
      modeMetrics_(mode_),
      titleH_(lineHeight(title_)),
      subtitleH_(lineHeight(subtitle_)),
      noteSpacing_(QFontMetrics(note_).lineSpacing()),
      sizeH_(lineHeight(size_)),
      modeH_(lineHeight(mode_)),
      dotH_(lineHeight(dotFont_)),
      checkboxH_(lineHeight(checkboxFont_) + 2 * buttonPad),
      chevronH_(lineHeight(chevronFont_) + 2 * buttonPad),
      checkboxSymbol_(lineHeight(checkboxFont_) - 2),
      chevronSymbol_(lineHeight(chevronFont_) - 2) {
    // The enumerator's value is the array index, so each Safety value must fit dotW_. Measuring
    // the dots here spares widths() that work for every row.
    for (const Safety safety : {Safety::safe, Safety::confirm, Safety::danger})
        dotW_[static_cast<int>(safety)] = QFontMetrics(dotFont_).horizontalAdvance(safetyDot(safety));
}

QString ItemRowDelegate::safetyDot(Safety safety) {
    switch (safety) {
        case Safety::safe: return QStringLiteral("🟢");
        case Safety::confirm: return QStringLiteral("🟡");
        case Safety::danger: return QStringLiteral("🔴");
    }
    return {};
}

// Measuring, painting and the accessible text all take the label from here, so the figures column
// is as wide as the text drawn in it.
QString ItemRowDelegate::deletionLabel(DeletePolicy policy) {
    return policy == DeletePolicy::permanent ? L("Kalıcı sil") : L("Çöp Kutusu'na");
}

// Shared with the model's accessible text, so a screen reader hears the lock reason wherever the
// row shows it.
QString ItemRowDelegate::secondLine(const ScanItem& item) {
    return QString::fromStdString(item.locked ? item.lockReason.value_or("kilitli") : item.subtitle);
}

void ItemRowDelegate::drawLine(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color,
                               const QString& text, Qt::Alignment alignment) {
    // Whole pixels are rounded up from the exact advance: compare exactly, so a text that fits
    // exactly stays whole.
    const bool fits = QFontMetricsF(font).horizontalAdvance(text) <= rect.width() + 0.5;
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                      fits ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

// The cast is unchecked: the view must use an ItemListModel directly, with no proxy between, and
// the row must be one the model has fetched.
const ScanItem& ItemRowDelegate::itemOf(const QModelIndex& index) {
    return static_cast<const ItemListModel*>(index.model())->item(index.row());
}

// The figures column is as wide as the wider of its two texts. Rounding up matters, since a box
// cut to the lower pixel could make drawLine() elide a text that was measured for it.
ItemRowDelegate::Widths ItemRowDelegate::widths(const ScanItem& item) const {
    const auto advance = [](const QFontMetricsF& metrics, const QString& text) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
    };
    return {dotW_[static_cast<int>(item.safety)],
            std::max(advance(sizeMetrics_, Style::size(item.bytes)), advance(modeMetrics_, deletionLabel(item.policy)))};
}

// Wrapping is costly and asked for several times per row, so the line count is kept by note text
// and width. The cache is emptied before the lookup once it holds more than 4096 entries, so it
// cannot grow without end as widths and notes change.
int ItemRowDelegate::noteLines(const QString& note, int width) const {
    if (note.isEmpty()) return 0;
    if (noteLines_.size() > 4096) noteLines_.clear();
    const std::pair key{note, width};
    auto found = noteLines_.constFind(key);
    if (found == noteLines_.constEnd())
        found = noteLines_.insert(
            key, static_cast<int>(TextLabel::wrapLines(note, note_, std::max(1, width), noteLineLimit).size()));
    return *found;
}

// The tallest of the texts, the figures and the checkbox decides. With a title of 20, a subtitle
// of 15 and two note lines of 13, the texts need 20 + 2 + 15 + 2 + 26 = 65 pixels; without a note
// 37, with no gap left for it.
int ItemRowDelegate::rowHeight(const ScanItem& item, int textWidth) const {
    const int lines = item.note.empty() ? 0 : noteLines(QString::fromStdString(item.note), textWidth);
    int texts = titleH_ + textGap + subtitleH_;
    if (lines > 0) texts += textGap + lines * noteSpacing_;
    return std::max({texts, sizeH_ + textGap + modeH_, checkboxH_}) + 2 * rowPad;
}

ItemRowDelegate::Geometry ItemRowDelegate::geometry(const QRect& rect, const ScanItem& item) const {
    const Widths w = widths(item);
    const int checkboxW = checkboxSymbol_ + 2 * buttonPad;
    const int chevronW = chevronSymbol_ + 2 * buttonPad;
    const int left = rect.left() + leading;
    // Not QRect::right(), which is one pixel less than left plus width.
    const int right = rect.left() + rect.width() - trailing;
    // Five columns have four spacings between them, and the texts take what remains. With 600
    // pixels between left and right and the others 24, 16, 80 and 18 wide, that is 462 less the
    // four spacings. The floor of 1 keeps the rectangle valid in a very narrow view.
    const int textW = std::max(1, right - left - checkboxW - w.dot - w.figures - chevronW - 4 * spacing);
    const int top = rect.top();
    // Computed rather than read from rect.height(), which also includes the detail and the
    // divider, and is 0 when height() calls.
    const int rowH = rowHeight(item, textW);

    Geometry g;
    g.row = QRect(rect.left(), top, rect.width(), rowH);
    int x = left;
    g.checkbox = centred(x, top, rowH, checkboxW, checkboxH_);
    x += checkboxW + spacing;
    g.dot = centred(x, top, rowH, w.dot, dotH_);
    x += w.dot + spacing;
    const int lines = item.note.empty() ? 0 : noteLines(QString::fromStdString(item.note), textW);
    // The same sum as in rowHeight(); if the two differed, the texts would sit off centre or run
    // out of the row.
    const int textsH = titleH_ + textGap + subtitleH_ + (lines > 0 ? textGap + lines * noteSpacing_ : 0);
    g.texts = centred(x, top, rowH, textW, textsH);
    x += textW + spacing;
    g.figures = centred(x, top, rowH, w.figures, sizeH_ + textGap + modeH_);
    x += w.figures + spacing;
    g.chevron = centred(x, top, rowH, chevronW, chevronH_);
    const int detailW = detailWidth(rect.width());
    const int detailH = detailHeight_ ? detailHeight_(item.id, detailW) : 0;
    // Left empty for a closed row, which is how paint() chooses the chevron. One detailPad lies
    // above the detail; height() reserves a second one below it.
    if (detailH > 0)
        g.detail = QRect(left + detailIndent, top + rowH + detailGap + detailPad, detailW, detailH);
    return g;
}

int ItemRowDelegate::height(const ScanItem& item, int width) const {
    if (measured_.size() > 20'000) measured_.clear();  // items of earlier scans
    Measured& m = measured_[item.id];
    // The row is measured again only when one of these differs from the last time. Title and
    // second line are one line high whatever they say, so a change in them costs no new
    // measurement.
    if (m.width != width || m.bytes != item.bytes || m.policy != item.policy || m.note != item.note) {
        m = Measured{width, item.bytes, item.policy, item.note, geometry(QRect(0, 0, width, 0), item).row.height()};
    }
    // Asked on every call and kept out of the cache, because a detail can open, close or grow
    // while the item stays the same.
    const int detail = detailHeight_ ? detailHeight_(item.id, detailWidth(width)) : 0;
    const int below = detail > 0 ? detailGap + 2 * detailPad + detail : 0;
    // A row of 50 with a detail of 120 takes 50 + detailGap + 2 * detailPad + 120 + 1.
    return m.height + below + 1;  // the divider
}

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport's width is also what the view passes to detailWidth() in its event filter, so
    // both ask a detail for its height at the same width.
    const int width = view != nullptr ? view->viewport()->width() : option.rect.width();
    return {std::max(1, width), height(itemOf(index), width)};
}

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ScanItem& item = itemOf(index);
    const Geometry g = geometry(option.rect, item);
    const QPalette& p = option.palette;
    const qreal dpr = painter->device()->devicePixelRatioF();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Covers all that follows up to the focus ring, so a locked row fades as a whole.
    if (item.locked) painter->setOpacity(lockedOpacity);

    const bool checked = item.selected && !item.locked;
    const QColor box = item.locked ? Style::level(p, Style::Level::secondary) : Style::accent(p);
    painter->drawPixmap(g.checkbox.adjusted(buttonPad, buttonPad, -buttonPad, -buttonPad),
                        Icons::pixmap(checked ? "checkmark.square.fill" : "square", box, checkboxSymbol_, dpr));
    drawLine(painter, g.dot, dotFont_, Style::level(p, Style::Level::primary), safetyDot(item.safety));

    QRect line(g.texts.left(), g.texts.top(), g.texts.width(), titleH_);
    drawLine(painter, line, title_, Style::level(p, Style::Level::primary), QString::fromStdString(item.title));
    // QRect::bottom() is the last pixel inside, hence the + 1: a title at 10 and 20 high has its
    // bottom at 29, and the subtitle starts at 32.
    line = QRect(line.left(), line.bottom() + 1 + textGap, line.width(), subtitleH_);
    drawLine(painter, line, subtitle_, Style::level(p, Style::Level::secondary), secondLine(item));
    if (!item.note.empty()) {
        const Style::SystemColor tone = item.safety == Safety::safe      ? Style::SystemColor::green
                                        : item.safety == Safety::confirm ? Style::SystemColor::orange
                                                                         : Style::SystemColor::red;
        int y = line.bottom() + 1 + textGap;
        // Wrapped at the width that geometry() used to count the lines, so the lines drawn fill
        // the height reserved for them.
        for (const QString& text :
             TextLabel::wrapLines(QString::fromStdString(item.note), note_, g.texts.width(), noteLineLimit)) {
            drawLine(painter, QRect(line.left(), y, line.width(), noteSpacing_), note_, Style::color(tone, p), text);
            y += noteSpacing_;
        }
    }

    const QRect sizeLine(g.figures.left(), g.figures.top(), g.figures.width(), sizeH_);
    drawLine(painter, sizeLine, size_, Style::level(p, Style::Level::primary), Style::size(item.bytes), Qt::AlignRight);
    drawLine(painter, QRect(sizeLine.left(), sizeLine.bottom() + 1 + textGap, sizeLine.width(), modeH_),
             mode_, Style::level(p, Style::Level::secondary), deletionLabel(item.policy), Qt::AlignRight);

    const bool open = !g.detail.isEmpty();
    // The hovered row is -1 when there is none, which matches no index.
    const QColor chevron = Style::level(p, hoveredChevron_ == index.row() ? Style::Level::primary : Style::Level::secondary);
    painter->drawPixmap(g.chevron.adjusted(buttonPad, buttonPad, -buttonPad, -buttonPad),
                        Icons::pixmap(open ? "chevron.down" : "chevron.right", chevron, chevronSymbol_, dpr));

    if (option.state & QStyle::State_HasFocus) {
        QColor ring = Style::accent(p);
        ring.setAlphaF(0.6f);
        // Full opacity again, so that the keyboard focus stays as visible on a locked row as on
        // any other.
        painter->setOpacity(1.0);
        painter->setPen(QPen(ring, Geometry::focusPen));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(g.focusFrame(), 6, 6);
    }
    painter->restore();

    // Drawn after restore(), so the fade of a locked row does not reach it. It fills the extra
    // pixel that height() adds, at the bottom of the whole rectangle and so below an open detail.
    QColor divider = Style::separator(p);
    divider.setAlphaF(divider.alphaF() * 0.4f);
    painter->fillRect(QRect(option.rect.left() + leading, option.rect.bottom(), option.rect.width() - leading - trailing, 1),
                      divider);
}

bool ItemRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    // Has to come before itemOf(), which needs a valid index; other help events go to the base
    // class.
    if (event == nullptr || view == nullptr || !index.isValid() || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (geometry(option.rect, itemOf(index)).chevron.contains(event->pos()))
        QToolTip::showText(event->globalPos(), L("Detay: içinde ne var, silinince ne olur"), view);
    else
        QToolTip::hideText();
    // True also when the tip is hidden: the event counts as handled, and a tip left from the
    // chevron does not linger over the rest of the row.
    return true;
}
