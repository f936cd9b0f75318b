// See the header. The lines are measured as the widgets they once were: the tick and the
// magnifier as the kit's borderless symbol buttons of the body size, the texts as one-line
// labels; 4 pixels above and below, 34 before and 10 after, 8 between the parts.
#include "ui/ConfirmItemList.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "ui/Icons.h"
#include "ui/ItemRowDelegate.h"
#include "ui/Style.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Draws the selected items as painted lines in one list view and turns a click or a key into
// dropping an item or showing it in the file manager. setItems copies the items into the model,
// which removes just the missing rows where it can, and the view then fixes its own height to the
// sum of its lines. One layout function serves painting, tooltips and clicks alike, so what is hit
// is what was drawn. A drop goes out through the drop_ callback with the item's id; the lines
// themselves change only when setItems is called again.
constexpr int padTop = 4;
constexpr int padLeading = 34;
constexpr int padTrailing = 10;
constexpr int gap = 8;
constexpr int buttonPad = 2;

// The list's own copy of what it shows of an item, so nothing here points into the caller's items
// after setItems returns. firstPath stays empty for an item without paths, and such a line gets no
// magnifier.
struct Line {
    Uuid id;
    QString title;
    QString note;
    std::int64_t bytes = 0;
    Safety safety = Safety::safe;
    fs::path firstPath;
};

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

}  // namespace

// Rectangles of one line in the coordinates of the row rectangle they were made from. note and
// reveal stay null when the line has none, and a null rectangle contains no point, so hit tests
// need no extra check.
struct ConfirmItemList::Parts {
    QRect tick, dot, title, note, size, reveal;
};

class ConfirmItemList::Model : public QAbstractListModel {
public:
    explicit Model(ConfirmItemList* owner) : QAbstractListModel(owner), owner_(owner) {}

    std::vector<Line> lines;

    // The list is flat: a valid parent is a line, and lines have no children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Line& line = lines[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole: return line.title;
            // Constant, because a line is in the list only while its item is in the clean; an
            // unticked item leaves the list instead of showing an empty box.
            case Qt::CheckStateRole: return Qt::Checked;
            case Qt::AccessibleTextRole: return line.title + QStringLiteral(", ") + Style::size(line.bytes);
            case Qt::AccessibleDescriptionRole: return line.note;
            default: return {};
        }
    }

    // Lines are not selectable; the current index alone marks the line that the keys act on.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

    // Unticking is the one change a line accepts: it drops the item from the clean.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // Setting the tick again is refused. Every other value counts as unticking, a partial
        // check included. The lines are not touched here: the new list arrives through set.
        if (!index.isValid() || role != Qt::CheckStateRole || value.toInt() == Qt::Checked) return false;
        owner_->drop_(lines[static_cast<std::size_t>(index.row())].id);
        return true;
    }

    // Takes the new lines; when they are the old ones less some, only those rows are removed,
    // so the current line and the scroll position stay.
    void set(std::vector<Line> fresh) {
        // Walks the old lines once, matching the fresh ones by id in order. Old A B C D with fresh
        // A D marks A and D as kept and matches both fresh lines.
        std::vector<bool> kept(lines.size(), false);
        std::size_t next = 0;
        for (std::size_t i = 0; i < lines.size() && next < fresh.size(); ++i)
            if (lines[i].id == fresh[next].id) {
                kept[i] = true;
                ++next;
            }
        // A fresh line left unmatched means something was added or reordered, which row removals
        // can't express, so the whole model is reset. An empty fresh list never gets here and is
        // handled as the removal of every row.
        if (next != fresh.size()) {
            beginResetModel();
            lines = std::move(fresh);
            endResetModel();
            return;
        }
        // Goes from the end so that rows still to be handled keep their numbers. Each run of
        // dropped rows is removed in one step: with A and D kept of A B C D, the single removal is
        // rows 1 to 2.
        for (int last = static_cast<int>(lines.size()) - 1; last >= 0;) {
            if (kept[static_cast<std::size_t>(last)]) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !kept[static_cast<std::size_t>(first - 1)]) --first;
            beginRemoveRows({}, first, last);
            // The erase must sit between the begin and end calls, so that the count is already the
            // shorter one when rowsRemoved reaches fitHeight.
            lines.erase(lines.begin() + first, lines.begin() + last + 1);
            endRemoveRows();
            last = first - 1;
        }
        // The ids now agree line by line, but a title, note, size or rating may have changed under
        // the same id, so the content is replaced and all rows are reported as changed.
        lines = std::move(fresh);
        if (!lines.empty()) emit dataChanged(index(0), index(static_cast<int>(lines.size()) - 1));
    }

private:
    ConfirmItemList* owner_;
};

class ConfirmItemList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(QObject* parent)
        : QStyledItemDelegate(parent),
          button_(Style::font(Style::TextStyle::body)),
          caption_(Style::font(Style::TextStyle::caption)),
          title_(Style::font(Style::TextStyle::callout)),
          note_(Style::font(Style::TextStyle::caption2)),
          symbol_(lineHeight(button_) - 2),
          buttonH_(lineHeight(button_) + 2 * buttonPad),
          captionH_(lineHeight(caption_)),
          titleH_(lineHeight(title_)),
          noteH_(lineHeight(note_)) {}

    // One of two heights: measured for every line on each layout of the list.
    int height(const Line& line) const {
        // The 1 is the pixel between title and note. With a title of 17, a note of 14, a button of
        // 24 and a caption of 15, a line without a note is 24 + 8 = 32 high and one with a note is
        // 32 + 8 = 40.
        const int texts = titleH_ + (line.note.isEmpty() ? 0 : 1 + noteH_);
        return 2 * padTop + std::max({texts, buttonH_, captionH_});
    }

    // Places tick and dot from the left, magnifier and size from the right, and gives the texts
    // what remains. In a row 560 wide with buttons of 22, a dot of 10 and a size of 40, the tick
    // starts at 34, the dot at 64, the texts at 82, the size at 480 and the magnifier at 528,
    // leaving the texts 390.
    Parts parts(const QRect& rect, const Line& line) const {
        const QRect inner = rect.adjusted(padLeading, padTop, -padTrailing, -padTop);
        const auto centred = [&inner](int x, int w, int h) { return QRect(x, inner.top() + (inner.height() - h) / 2, w, h); };
        const int button = symbol_ + 2 * buttonPad;
        Parts p;
        p.tick = centred(inner.left(), button, buttonH_);
        const int dotW = QFontMetrics(caption_).horizontalAdvance(ItemRowDelegate::safetyDot(line.safety));
        p.dot = centred(p.tick.right() + 1 + gap, dotW, captionH_);
        // QRect::right() is the last pixel inside, so 1 is added to get the edge itself. Without a
        // magnifier the size moves up to this edge.
        int right = inner.right() + 1;
        if (!line.firstPath.empty()) {
            p.reveal = centred(right - button, button, buttonH_);
            right = p.reveal.left() - gap;
        }
        // Rounded up, so the rectangle is never narrower than the fractional width of the text.
        const int sizeW = static_cast<int>(std::ceil(QFontMetricsF(caption_).horizontalAdvance(Style::size(line.bytes))));
        p.size = centred(right - sizeW, sizeW, captionH_);
        const int textLeft = p.dot.right() + 1 + gap;
        // A very narrow row would make this zero or negative; 1 keeps the rectangle valid.
        const int textW = std::max(1, p.size.left() - gap - textLeft);
        const int textsH = titleH_ + (line.note.isEmpty() ? 0 : 1 + noteH_);
        // Title and note are centred as one block, then the title is cut to its own height.
        // bottom() is the title's last pixel, so adding 2 leaves the one free pixel that height
        // counts.
        p.title = centred(textLeft, textW, textsH);
        p.title.setHeight(titleH_);
        if (!line.note.isEmpty()) p.note = QRect(textLeft, p.title.bottom() + 2, textW, noteH_);
        return p;
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // Only the height carries meaning; the parts are laid out in the rectangle the view hands
        // over.
        return {1, height(lineOf(index))};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Line& line = lineOf(index);
        const Parts p = parts(option.rect, line);
        const QPalette& palette = option.palette;
        // The icons are requested at the device's pixel ratio so that they match a high-density
        // screen.
        const qreal dpr = painter->device()->devicePixelRatioF();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawPixmap(p.tick.adjusted(buttonPad, buttonPad, -buttonPad, -buttonPad),
                            Icons::pixmap("checkmark.square.fill", Style::accent(palette), symbol_, dpr));
        const QColor primary = Style::level(palette, Style::Level::primary);
        const QColor secondary = Style::level(palette, Style::Level::secondary);
        ItemRowDelegate::drawLine(painter, p.dot, caption_, primary, ItemRowDelegate::safetyDot(line.safety));
        ItemRowDelegate::drawLine(painter, p.title, title_, primary, line.title);
        if (!p.note.isEmpty()) ItemRowDelegate::drawLine(painter, p.note, note_, secondary, line.note);
        ItemRowDelegate::drawLine(painter, p.size, caption_, secondary, Style::size(line.bytes));
        if (!p.reveal.isEmpty())
            painter->drawPixmap(p.reveal.adjusted(buttonPad, buttonPad, -buttonPad, -buttonPad),
                                Icons::pixmap("magnifyingglass", secondary, symbol_, dpr));
        if (option.state & QStyle::State_HasFocus) {
            QColor ring = Style::accent(palette);
            ring.setAlphaF(0.6f);
            painter->setPen(QPen(ring, 2.0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(padLeading - 6, 1, -4, -1), 6, 6);
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Anything but a tooltip request over a valid line goes to the base class.
        if (event == nullptr || view == nullptr || !index.isValid() || event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const Parts p = parts(option.rect, lineOf(index));
        if (p.tick.contains(event->pos()))
            QToolTip::showText(event->globalPos(), L("Bu öğeyi temizlikten çıkar"), view);
        else if (p.reveal.contains(event->pos()))
            QToolTip::showText(event->globalPos(), L("Dosya yöneticisinde göster"), view);
        else
            QToolTip::hideText();
        return true;
    }

private:
    static const Line& lineOf(const QModelIndex& index) {
        // The cast holds only for indexes made by Model itself; a proxy model put between it and
        // the view would break it.
        return static_cast<const Model*>(index.model())->lines[static_cast<std::size_t>(index.row())];
    }

    // The fonts must stay declared before the sizes, since members are initialised in declaration
    // order and the sizes are measured from the fonts.
    QFont button_, caption_, title_, note_;
    int symbol_, buttonH_, captionH_, titleH_, noteH_;
};

ConfirmItemList::ConfirmItemList(std::function<void(const Uuid&)> drop, QWidget* parent)
    : RowListView(parent), drop_(std::move(drop)), model_(new Model(this)), delegate_(new Delegate(this)) {
    setObjectName(QStringLiteral("confirmItems"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setItemDelegate(delegate_);
    setModel(model_);
    // Both ways in which the number of lines can change lead to a new height.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ConfirmItemList::fitHeight);
    connect(model_, &QAbstractItemModel::modelReset, this, &ConfirmItemList::fitHeight);
}

ConfirmItemList::~ConfirmItemList() = default;

void ConfirmItemList::setItems(const std::vector<const ScanItem*>& items) {
    std::vector<Line> lines;
    lines.reserve(items.size());
    for (const ScanItem* item : items)
        lines.push_back(Line{item->id, QString::fromStdString(item->title), QString::fromStdString(item->note),
                             item->bytes, item->safety, item->paths.empty() ? fs::path() : item->paths.front()});
    model_->set(std::move(lines));
    // Needed besides the signals: a note that appears or vanishes under the same id changes a
    // line's height without removing a row or resetting the model.
    fitHeight();
}

int ConfirmItemList::lineCount() const { return static_cast<int>(model_->lines.size()); }

QString ConfirmItemList::titleAt(int line) const { return model_->lines.at(static_cast<std::size_t>(line)).title; }

QString ConfirmItemList::noteAt(int line) const { return model_->lines.at(static_cast<std::size_t>(line)).note; }

// An invalid line throws from at(), -1 included, because the cast turns it into a huge index.
ConfirmItemList::Parts ConfirmItemList::parts(int line) const {
    return delegate_->parts(visualRect(model_->index(line)), model_->lines.at(static_cast<std::size_t>(line)));
}

QRect ConfirmItemList::tickRect(int line) const { return parts(line).tick; }

QRect ConfirmItemList::revealRect(int line) const { return parts(line).reveal; }

// Summed from the lines and not from the view's layout, so it doesn't depend on the rows having
// been laid out.
QSize ConfirmItemList::sizeHint() const {
    int total = 0;
    for (const Line& line : model_->lines) total += delegate_->height(line);
    return {200, total};
}

QSize ConfirmItemList::minimumSizeHint() const { return {100, sizeHint().height()}; }

void ConfirmItemList::fitHeight() {
    const int height = sizeHint().height();
    // The second test catches a list that happens to have the right height but has not been fixed
    // to it yet. When both agree nothing is set, which spares the surrounding layout another pass.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

// A click outside the tick and the magnifier does nothing here.
void ConfirmItemList::rowClicked(const QModelIndex& index, const QPoint& pos) {
    const Parts p = parts(index.row());
    if (p.tick.contains(pos))
        dropAt(index.row());
    else if (p.reveal.contains(pos))
        Desktop::reveal(model_->lines[static_cast<std::size_t>(index.row())].firstPath);
}

void ConfirmItemList::dropAt(int line) {
    drop_(model_->lines.at(static_cast<std::size_t>(line)).id);
    // The line that follows takes the dropped one's place as the current line, so Space can
    // go on down the list.
    if (line < lineCount()) setCurrentIndex(model_->index(line));
}


void ConfirmItemList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // The keypad flag is ignored, while Space with Shift, Ctrl or another modifier is left to the
    // base class.
    if (current.isValid() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        dropAt(current.row());
        event->accept();
        return;
    }
    RowListView::keyPressEvent(event);
}

// The list never scrolls itself: the wheel belongs to the sheet's scroll area.
void ConfirmItemList::wheelEvent(QWheelEvent* event) { event->ignore(); }

// Since this view is as tall as its lines, following the current line means scrolling the nearest
// enclosing scroll area. Without one, as in render mode, the loop runs out and nothing moves.
void ConfirmItemList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    RowListView::currentChanged(current, previous);
    if (!current.isValid()) return;
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area == nullptr || area->widget() == nullptr) continue;
        const QRect line = visualRect(current);
        // ensureVisible expects coordinates of the area's content widget, hence the mapping from
        // this viewport.
        const QPoint centre = viewport()->mapTo(area->widget(), line.center());
        area->ensureVisible(centre.x(), centre.y(), 0, line.height() / 2 + gap);
        return;
    }
}
