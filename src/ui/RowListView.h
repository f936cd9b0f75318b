// The list view under the screens' long lists of painted rows: no frame, no selection, no
// editing, scrolled by pixel; a row has a current one for the keys and a focus ring. A click is
// a press and a release on the same row with the left button, handed to rowClicked() with where
// it landed, so each list decides what its parts do; a double click counts as two clicks.
// Main thread only.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>

class RowListView : public QListView {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);

protected:
    // A finished click on `index` at `pos` (the viewport's coordinates).
    virtual void rowClicked(const QModelIndex& index, const QPoint& pos) = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex pressed_;
};
