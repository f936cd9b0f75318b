// See the header. The view's own mouse handling (selection, drags, editors) is left out: the
// rows have none of those.
#include "ui/RowListView.h"

#include <QMouseEvent>

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // The rows lie on whatever is behind the list.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void RowListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    pressed_ = event->button() == Qt::LeftButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
    if (index.isValid()) setCurrentIndex(index);
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void RowListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const bool same = event->button() == Qt::LeftButton && index.isValid() && index == pressed_;
    pressed_ = QPersistentModelIndex();
    event->accept();
    if (same) rowClicked(index, pos);
}

void RowListView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
