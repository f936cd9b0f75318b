// The drill-down treemap of the home folder: a breadcrumb row (the home button, one button per
// folder of the current path, the folder's total) above a map of one tile per large child of
// the current folder. Clicking a tile that has children of its own descends into it; the
// crumbs lead back up; a tile's context menu reveals it in the file manager.
//
// The report is shared and immutable; a new report keeps the current path (a folder the new
// report lacks shows a blank map and a zero total, and the crumbs still lead back). Tiles,
// their texts and hit areas come from a TreemapTiles cache, so painting and mouse moves never
// lay out or format anything. A change of folder cross-fades over 0.25 s unless cross-fading
// is switched off (tests and renderers do). Main thread only.
#pragma once

#include "analysis/DiskXRay.h"
#include "ui/TreemapTiles.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class TextLabel;
class TreemapCanvas;

class TreemapView : public QWidget {
    Q_OBJECT
public:
    explicit TreemapView(QWidget* parent = nullptr);
    ~TreemapView() override;

    void setReport(std::shared_ptr<const DiskXRay> report);
    const std::shared_ptr<const DiskXRay>& report() const { return report_; }
    void setHome(std::filesystem::path home);
    const std::filesystem::path& home() const { return home_; }

    // The folder shown, as components below the home folder (empty: the home folder).
    const std::vector<std::string>& path() const { return path_; }
    // The tiles as last painted or hit-tested (computed now if the canvas changed).
    const std::vector<TreemapTile>& tiles();
    // The tile under a point of the canvas, or none (the gaps between tiles included).
    const TreemapTile* tileAt(QPointF point);
    // The canvas the tiles are painted on (tile coordinates are its own).
    QWidget* canvas() const;
    // How many times the tiles were laid out so far.
    int layouts() const { return cache_.computations(); }

    // Cross-fading on folder changes, for every treemap of the process (on by default).
    static void setCrossFade(bool enabled);

signals:
    void pathChanged();

private:
    friend class TreemapCanvas;
    void setPath(std::vector<std::string> path);
    void rebuildCrumbs();
    void updateTotal();
    void openTile(const TreemapTile& tile);
    void showMenu(const TreemapTile& tile, const QPoint& globalPos);

    std::shared_ptr<const DiskXRay> report_;
    std::filesystem::path home_;
    std::vector<std::string> path_;
    TreemapTiles cache_;
    QHBoxLayout* crumbs_ = nullptr;
    TextLabel* total_ = nullptr;
    TreemapCanvas* canvas_ = nullptr;
};
