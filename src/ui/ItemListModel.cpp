// See the header. The copy of the items is replaced wholesale on every refresh; the view reads
// rows only through item(), so no pointer into the app model outlives its change.
#include "ui/ItemListModel.h"

#include "app/AppState.h"
#include "ui/ItemRowDelegate.h"
#include "ui/Style.h"

#include <algorithm>

// Serves one category's items to a view from a private copy and sends ticks back to the app model.
// refresh() compares ids to choose between an in-place update and a reset, and the constructor
// runs it once so the first rows exist before a view attaches. items_ holds the whole category,
// while fetched_ counts the leading rows the view knows; it must stay within 0 and totalCount(),
// since rowOf() and data() rely on it. A tick edits nothing here: the new state comes back through
// refresh().
ItemListModel::ItemListModel(AppState& state, CategoryKey key, QObject* parent)
    : QAbstractListModel(parent), state_(state), key_(key) {
    connect(&state_, &AppState::changed, this, &ItemListModel::refresh);
    refresh();
}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fetched_; }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    // An index kept from before a shrinking refresh may lie past fetched_, and item() checks no
    // bounds.
    if (!index.isValid() || index.row() >= fetched_) return {};
    const ScanItem& it = item(index.row());
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(it.title);
        case Qt::CheckStateRole: return it.selected && !it.locked ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleTextRole:
            return QStringList{QString::fromStdString(it.title), ItemRowDelegate::secondLine(it), Style::size(it.bytes),
                               ItemRowDelegate::deletionLabel(it.policy)}
                .join(QStringLiteral(", "));
        case Qt::AccessibleDescriptionRole: return QString::fromStdString(it.note);
        default: return {};
    }
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

bool ItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= fetched_) return false;
    const bool wanted = value.toInt() == Qt::Checked;
    // toggle() can only flip, so a request for the state already shown has to stop here or it
    // would do the opposite. No dataChanged is emitted: refresh() does that once the app model
    // reports the change.
    if (wanted == (data(index, Qt::CheckStateRole).toInt() == Qt::Checked)) return false;
    toggle(index.row());
    return true;
}

bool ItemListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && fetched_ < totalCount();
}

void ItemListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const int to = std::min(totalCount(), fetched_ + fetchStep);
    // The last row is inclusive. With 450 items fetched_ goes 200, 400, 450, and the two calls
    // after the first 200 announce rows 200 to 399 and 400 to 449.
    beginInsertRows({}, fetched_, to - 1);
    fetched_ = to;
    endInsertRows();
}

int ItemListModel::rowOf(const Uuid& id) const {
    // A row past fetched_ has no valid index in the view yet, so the search ends there.
    const auto end = items_.begin() + fetched_;
    const auto found = std::find_if(items_.begin(), end, [&id](const ScanItem& it) { return it.id == id; });
    return found == end ? -1 : static_cast<int>(found - items_.begin());
}

bool ItemListModel::contains(const Uuid& id) const {
    return std::any_of(items_.begin(), items_.end(), [&id](const ScanItem& it) { return it.id == id; });
}

void ItemListModel::toggle(int row) {
    if (row < 0 || row >= totalCount()) return;
    const Uuid id = item(row).id;
    // The category and the item are looked up again in the app model's current list: the copy
    // here may be one change behind.
    for (const ScanCategory& c : state_.categories()) {
        if (c.id != categoryId_) continue;
        for (const ScanItem& it : c.items)
            if (it.id == id) {
                state_.toggle(it, c);
                return;
            }
    }
}

void ItemListModel::refresh() {
    const auto& categories = state_.categories();
    const auto cat = std::find_if(categories.begin(), categories.end(),
                                  [this](const ScanCategory& c) { return c.key == key_; });
    std::vector<ScanItem> fresh = cat != categories.end() ? cat->items : std::vector<ScanItem>{};
    if (cat != categories.end()) categoryId_ = cat->id;
    // Comparing with both end iterators also compares the lengths, so an added or removed item
    // counts as different rows.
    const bool sameRows = std::equal(items_.begin(), items_.end(), fresh.begin(), fresh.end(),
                                     [](const ScanItem& a, const ScanItem& b) { return a.id == b.id; });
    if (sameRows) {
        // A changed note may change a row's height: the rows are laid out again, in place.
        const bool sameHeights = std::equal(items_.begin(), items_.end(), fresh.begin(), fresh.end(),
                                            [](const ScanItem& a, const ScanItem& b) { return a.note == b.note; });
        // Ids and order are unchanged here, so persistent indexes stay right without being
        // remapped.
        if (!sameHeights) emit layoutAboutToBeChanged();
        items_ = std::move(fresh);
        if (!sameHeights) emit layoutChanged();
        if (fetched_ > 0) emit dataChanged(index(0), index(fetched_ - 1));
        return;
    }
    beginResetModel();
    items_ = std::move(fresh);
    // The first fill starts from 0 and takes up to 200 rows. With 600 fetched, a refresh to 1000
    // items keeps 600, and one to 150 items drops to 150.
    fetched_ = std::min(totalCount(), std::max(fetched_, fetchStep));
    endResetModel();
}
