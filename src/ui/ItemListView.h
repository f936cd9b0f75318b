// The item list of a category page: one painted row per item (ItemRowDelegate) over the
// category's items (ItemListModel), which reach the view in parts as it scrolls, so a page of
// thousands of items opens, scrolls and ticks without building a widget per row.
//
// What a row does: a click on it (checkbox included) asks the app model to tick or untick the
// item; a click on the chevron opens or closes the item's detail (ItemDetailView) under the row
// and never ticks. Keys: the arrows, Home, End and the page keys move between rows, Space ticks
// the current row, Enter or Return opens or closes its detail. Each row carries its accessible
// name (title, subtitle, size, deletion mode) and its checked state.
//
// The view keeps the open details itself, by item id: a detail is a child of the viewport,
// placed in the space its row leaves for it, and survives every refresh in which its item is
// still listed (its inspection is not repeated). Closing it destroys it, which cancels its walk.
// Main thread only.
#pragma once

#include "engine/Models.h"
#include "ui/ItemRowDelegate.h"

#include "ui/RowListView.h"

#include <map>
#include <optional>

class AppState;
class ItemDetailView;
class ItemListModel;

class ItemListView : public RowListView {
    Q_OBJECT
public:
    ItemListView(AppState& state, CategoryKey key, QWidget* parent = nullptr);

    ItemListModel* itemModel() const { return model_; }
    ItemRowDelegate* rowDelegate() const { return delegate_; }

    bool isExpanded(const Uuid& item) const { return details_.contains(item); }
    void setExpanded(const Uuid& item, bool open);
    ItemDetailView* detail(const Uuid& item) const;
    // Where the parts of a row are, in the viewport's coordinates.
    ItemRowDelegate::Geometry rowGeometry(int row) const;

protected:
    void rowClicked(const QModelIndex& index, const QPoint& pos) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int detailHeight(const Uuid& item, int width) const;
    void placeDetails();
    // After the rows were replaced: drops the details of items no longer listed, and puts the
    // current row back on the item it was on.
    void afterReset();
    int chevronRowAt(const QPoint& pos) const;

    ItemListModel* model_;
    ItemRowDelegate* delegate_;
    std::map<Uuid, ItemDetailView*> details_;
    std::optional<Uuid> currentBeforeReset_;
    int hoveredChevron_ = -1;
};
