// Tile cache of the treemap; see the header. The report is recognised by identity: a new
// report always arrives as a new shared object, and the weak reference guards against a new
// report landing at the address of a freed one.
#include "ui/TreemapTiles.h"

#include "analysis/Squarify.h"
#include "ui/TreemapRules.h"

#include <QFile>

namespace {

// Turns one folder of a report into tiles ready to paint and keeps them until the request changes.
// tiles() compares the request with the last one and runs compute() on a difference; tileAt()
// searches the stored result, so it needs tiles() to have run first. A recompute replaces the
// vector's contents, so tile pointers and references obtained earlier must not be used after one.
constexpr double kLabelPadding = 5;

}  // namespace

TreemapTiles::TreemapTiles(Texts texts) : texts_(std::move(texts)) {}

const std::vector<TreemapTile>& TreemapTiles::tiles(const std::shared_ptr<const DiskXRay>& report,
                                                    const std::vector<std::string>& path, QSize size) {
    const std::string key = TreemapRules::currentKey(path);
    // A null report never matches, because its empty weak reference counts as expired; such a call
    // clears the tiles again without computing.
    const bool same = valid_ && report.get() == report_ && !held_.expired() && key == key_ && size == size_;
    if (same) return tiles_;
    report_ = report.get();
    held_ = report;
    key_ = key;
    size_ = size;
    valid_ = true;
    tiles_.clear();
    total_ = 0;
    if (report) compute(*report, path, size);
    return tiles_;
}

void TreemapTiles::compute(const DiskXRay& report, const std::vector<std::string>& path, QSize size) {
    ++computations_;
    const auto found = report.children.find(key_);
    if (found == report.children.end()) return;
    const auto& items = found->second;

    std::vector<double> sizes;
    sizes.reserve(items.size());
    for (const auto& item : items) {
        sizes.push_back(static_cast<double>(item.bytes));
        total_ += item.bytes;
    }
    const auto rects = Squarify::layout(sizes, {0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())});

    const bool atTop = path.empty();
    tiles_.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        TreemapTile tile;
        tile.child = items[i];
        tile.index = i;
        tile.layoutRect = QRectF(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        tile.frame = TreemapRules::tileFrame(tile.layoutRect);
        tile.colorIndex = TreemapRules::colorIndex(tile.child, path, i);
        tile.opacity = TreemapRules::tileOpacity(i, atTop);
        // A tile leads deeper when the report has an entry under its key: child "b" in folder "a"
        // needs "a/b". The key uses the raw name, not the decoded one.
        tile.hasChildren = !tile.child.isRemainder &&
                           report.children.count(TreemapRules::childKey(key_, tile.child.name)) > 0;
        tile.label = TreemapRules::labelVisible(tile.layoutRect);
        tile.name = tile.child.isRemainder && !texts_.remainderName.isEmpty()
                        ? texts_.remainderName
                        : QFile::decodeName(QByteArray::fromStdString(tile.child.name));
        tile.sizeText = texts_.size ? texts_.size(tile.child.bytes) : QString::number(tile.child.bytes);
        // A layout width of 100 gives a frame of 98 and leaves 88 for the text. The padding must
        // equal the one the canvas paints with, or the elided name would not match its space.
        if (tile.label)
            tile.labelName = texts_.elide ? texts_.elide(tile.name, tile.frame.width() - 2 * kLabelPadding) : tile.name;
        tile.tooltip = texts_.tooltip ? texts_.tooltip(tile.name, tile.sizeText, tile.hasChildren) : tile.name;
        tiles_.push_back(std::move(tile));
    }
}

const TreemapTile* TreemapTiles::tileAt(QPointF point) const {
    // Tiles with an empty frame are passed over, as they are in painting, so a tile that is not
    // drawn cannot be hit.
    for (const auto& tile : tiles_)
        if (tile.frame.width() > 0 && tile.frame.height() > 0 && tile.frame.contains(point)) return &tile;
    return nullptr;
}
