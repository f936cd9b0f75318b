// The tiles of one folder of the treemap, computed once per (report, folder, canvas size) and
// reused by painting, hit testing and tooltips until one of the three changes. A large home
// has thousands of folders, but a folder never has more than 31 tiles; what must not happen is
// a layout, a byte formatting or a text elision per paint or per mouse move, so the widget asks
// this cache and paints what it holds.
//
// The texts (size, tooltip, elided label) come from functions the widget hands in, so the cache
// needs no fonts or string tables and tests count the work it does. Main thread only (it is the
// widget's own member).
#pragma once

#include "analysis/DiskXRay.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TreemapTile {
    XRayChild child;
    std::size_t index = 0;
    QRectF layoutRect;   // from the squarified layout
    QRectF frame;        // what is painted, 1 point inside
    int colorIndex = 0;  // palette entry, TreemapRules::kGray for the remainder
    double opacity = 0;
    bool hasChildren = false;
    bool label = false;  // name and size drawn on the tile
    QString name;        // shown name, decoded from the file name's bytes
    QString labelName;   // the name elided to the label's width (only when `label`)
    QString sizeText;
    QString tooltip;
};

class TreemapTiles {
public:
    struct Texts {
        std::function<QString(std::int64_t bytes)> size;
        // name, size, whether the tile leads into a folder
        std::function<QString(const QString& name, const QString& size, bool hasChildren)> tooltip;
        // fits a name into the given width (the label's font); empty keeps it whole
        std::function<QString(const QString& name, double width)> elide;
        // the remainder's shown label
        QString remainderName;
    };

    explicit TreemapTiles(Texts texts);

    // The tiles for `path` in `report` laid out in a canvas of `size`; recomputed only when the
    // report (by identity), the folder or the size differs from the last call.
    const std::vector<TreemapTile>& tiles(const std::shared_ptr<const DiskXRay>& report,
                                          const std::vector<std::string>& path, QSize size);
    // The tile under a point of the last computed tiles, or none (gaps between tiles included).
    const TreemapTile* tileAt(QPointF point) const;
    // The sum of the folder's items, the remainder included (0 for a folder the report lacks).
    std::int64_t total() const { return total_; }
    // How many times the tiles were computed (for tests and benchmarks).
    int computations() const { return computations_; }

private:
    void compute(const DiskXRay& report, const std::vector<std::string>& path, QSize size);

    Texts texts_;
    const DiskXRay* report_ = nullptr;
    std::weak_ptr<const DiskXRay> held_;
    std::string key_;
    QSize size_;
    bool valid_ = false;
    std::vector<TreemapTile> tiles_;
    std::int64_t total_ = 0;
    int computations_ = 0;
};
