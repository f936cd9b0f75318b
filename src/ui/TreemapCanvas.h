// The map area of a TreemapView: paints the view's cached tiles (rounded, gradient-filled,
// 2-point gaps, white labels on tiles large enough), answers clicks, context menus and
// tooltips by hit-testing the same tiles, and cross-fades from a snapshot of the previous
// folder when the view changes folder. It computes nothing itself. Main thread only.
#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;
class TreemapView;

class TreemapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TreemapCanvas(TreemapView& view);

    // Freezes the current picture to fade it out over the next one.
    void startCrossFade();
    bool fading() const { return !fadeFrom_.isNull(); }

    QSize sizeHint() const override { return {400, 260}; }
    QSize minimumSizeHint() const override { return {60, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    TreemapView& view_;
    QPixmap fadeFrom_;
    double fade_ = 0;
    QVariantAnimation* animation_ = nullptr;
};
