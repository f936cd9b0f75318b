// See the header. Mouse and keys are handled here rather than by the view's editing machinery:
// a row has no editor, and its two click targets (the row and the chevron) come from the
// delegate's geometry of that row.
#include "ui/ItemListView.h"

#include "ui/ItemDetailView.h"
#include "ui/ItemListModel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

// Shows a category's rows and floats the open detail widgets over the space the delegate reserves
// for them. details_ is the one record of what is open: the delegate asks for each height through
// the callback given here, the layout leaves that much room, and placeDetails() then moves the
// widgets into it after every layout or scroll. Clicks, hover and placement all read the same
// rowGeometry(). A model reset clears the current row, so its item's id is saved before the reset
// and looked up again after it.
ItemListView::ItemListView(AppState& state, CategoryKey key, QWidget* parent)
    : RowListView(parent),
      model_(new ItemListModel(state, key, this)),
      delegate_(new ItemRowDelegate([this](const Uuid& item, int width) { return detailHeight(item, width); }, this)) {
    setObjectName(QStringLiteral("items"));
    setMouseTracking(true);
    setItemDelegate(delegate_);
    setModel(model_);
    // This signal comes while the model still holds the old items, the last moment at which the
    // current row can be turned into an id.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        currentBeforeReset_.reset();
        if (currentIndex().isValid()) currentBeforeReset_ = model_->item(currentIndex().row()).id;
    });
    // Connected after setModel(), so the view's own reset handling runs first and cannot clear the
    // current row that afterReset() restores.
    connect(model_, &QAbstractItemModel::modelReset, this, &ItemListView::afterReset);
}

ItemDetailView* ItemListView::detail(const Uuid& item) const {
    const auto found = details_.find(item);
    return found != details_.end() ? found->second : nullptr;
}

ItemRowDelegate::Geometry ItemListView::rowGeometry(int row) const {
    const QModelIndex index = model_->index(row);
    return delegate_->geometry(visualRect(index), model_->item(row));
}

void ItemListView::setExpanded(const Uuid& item, bool open) {
    if (open == isExpanded(item)) return;
    if (open) {
        const int row = model_->rowOf(item);
        // An item that is not among the fetched rows has no place to show a detail, so the call
        // does nothing.
        if (row < 0) return;
        auto* detail = new ItemDetailView(model_->item(row), viewport());
        detail->setObjectName(QStringLiteral("detail"));
        detail->installEventFilter(this);
        details_.emplace(item, detail);
    } else {
        // The find cannot fail: the check at the top leaves this branch only to items that are
        // open.
        const auto found = details_.find(item);
        delete found->second;  // cancels its walk; its result finds nobody
        details_.erase(found);
    }
    // Runs after details_ has changed, because the layout asks detailHeight() for every row's new
    // size and ends in updateGeometries(), which places the widgets.
    doItemsLayout();
}

int ItemListView::detailHeight(const Uuid& item, int width) const {
    const ItemDetailView* d = detail(item);
    if (d == nullptr) return 0;
    // At least 1, because the delegate reads 0 as "no detail" and would draw the row closed and
    // reserve no space.
    return std::max(1, d->hasHeightForWidth() ? d->heightForWidth(width) : d->sizeHint().height());
}

void ItemListView::placeDetails() {
    for (const auto& [id, detail] : details_) {
        const int row = model_->rowOf(id);
        // The item may still be listed but lie past the fetched rows after a reset; its detail is
        // kept, hidden, until the row is fetched.
        if (row < 0) {
            detail->hide();
            continue;
        }
        const QRect area = rowGeometry(row).detail;
        if (detail->geometry() != area) detail->setGeometry(area);
        detail->show();
    }
}

void ItemListView::afterReset() {
    for (auto it = details_.begin(); it != details_.end();) {
        // Asks for the whole category rather than the fetched rows, so a detail is destroyed only
        // when its item is really gone.
        if (model_->contains(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = details_.erase(it);
    }
    if (currentBeforeReset_) {
        const int row = model_->rowOf(*currentBeforeReset_);
        if (row >= 0) setCurrentIndex(model_->index(row));
    }
    currentBeforeReset_.reset();
}

int ItemListView::chevronRowAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    // indexAt() also answers for the space of an open detail, so the chevron's own rectangle has
    // to be tested.
    return index.isValid() && rowGeometry(index.row()).chevron.contains(pos) ? index.row() : -1;
}

void ItemListView::rowClicked(const QModelIndex& index, const QPoint& pos) {
    const ItemRowDelegate::Geometry g = rowGeometry(index.row());
    // The chevron is tested first because it lies inside g.row. A click below g.row, in the margin
    // around an open detail, does nothing.
    if (g.chevron.contains(pos)) {
        const Uuid id = model_->item(index.row()).id;
        setExpanded(id, !isExpanded(id));
    } else if (g.row.contains(pos)) {
        model_->toggle(index.row());
    }
}

void ItemListView::mouseMoveEvent(QMouseEvent* event) {
    const int row = chevronRowAt(event->position().toPoint());
    if (row != hoveredChevron_) {
        hoveredChevron_ = row;
        delegate_->setHoveredChevron(row);
        viewport()->update();
    }
    event->accept();
}

void ItemListView::leaveEvent(QEvent* event) {
    if (hoveredChevron_ >= 0) {
        hoveredChevron_ = -1;
        delegate_->setHoveredChevron(-1);
        viewport()->update();
    }
    RowListView::leaveEvent(event);
}

void ItemListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // The keypad flag is masked out because the keypad's Enter carries it and would otherwise not
    // count as a plain key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (current.isValid() && plain) {
        switch (event->key()) {
            case Qt::Key_Space:
            case Qt::Key_Select:
                model_->toggle(current.row());
                event->accept();
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                const Uuid id = model_->item(current.row()).id;
                setExpanded(id, !isExpanded(id));
                event->accept();
                return;
            }
            default: break;
        }
    }
    RowListView::keyPressEvent(event);
}

void ItemListView::updateGeometries() {
    RowListView::updateGeometries();
    placeDetails();
}

void ItemListView::scrollContentsBy(int dx, int dy) {
    // The base class moves the rows first; placeDetails() reads their positions through
    // visualRect() and would otherwise use the old offset.
    RowListView::scrollContentsBy(dx, dy);
    placeDetails();
}

bool ItemListView::eventFilter(QObject* watched, QEvent* event) {
    // A detail grew or shrank (its inspection arrived): its row takes the new height.
    if (event->type() == QEvent::LayoutRequest) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->parentWidget() == viewport()) {
            const int width = ItemRowDelegate::detailWidth(viewport()->width());
            const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
            // Once the row has been laid out the two heights agree, which ends the cycle of
            // requests. The delayed layout folds several requests into one, and the event still
            // goes on to the detail itself.
            if (wanted != widget->height()) scheduleDelayedItemsLayout();
        }
    }
    return RowListView::eventFilter(watched, event);
}
