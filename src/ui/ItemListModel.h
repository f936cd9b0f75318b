// The items of one category page as a list model: one row per item of the category with the
// page's key, in the app model's order. The app model stays the owner of every item and of its
// selection: this list keeps a copy of the category's items only to hand rows to the view, takes
// a fresh copy on each AppState::changed(), and sends a tick back to AppState::toggle by the
// category's and the item's id, so a row always shows the selection the app model holds.
//
// Rows reach the view in parts (canFetchMore/fetchMore, `fetchStep` at a time) so a page of
// thousands of items opens and lays out only what is near the screen. A refresh with the same
// items in the same order reports changed data; any other change resets the rows, keeping as
// many fetched as before. Main thread only.
#pragma once

#include "engine/Models.h"

#include <QAbstractListModel>

#include <vector>

class AppState;

class ItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int fetchStep = 200;

    ItemListModel(AppState& state, CategoryKey key, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Qt::CheckStateRole: asks the app model to tick or untick the item (a locked item stays).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The item of a row handed to the view (0 <= row < rowCount()).
    const ScanItem& item(int row) const { return items_[static_cast<std::size_t>(row)]; }
    // Every item of the category, fetched or not.
    int totalCount() const { return static_cast<int>(items_.size()); }
    // The row of the item with `id` among the rows handed to the view, -1 when it is not one.
    int rowOf(const Uuid& id) const;
    // True when the category lists the item, handed to the view or not.
    bool contains(const Uuid& id) const;
    // Asks the app model to flip the item's selection, found again by id.
    void toggle(int row);
    // Takes the app model's current items of the category.
    void refresh();

private:
    AppState& state_;
    CategoryKey key_;
    Uuid categoryId_;
    std::vector<ScanItem> items_;
    int fetched_ = 0;
};
