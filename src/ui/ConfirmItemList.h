// The items of one unfolded category in the clean confirmation sheet, as painted lines of a
// list view: a tick that is always set (a click or Space drops the item from the clean), the
// safety dot, the title and the note on one line each, the size, and a magnifier that shows
// the item's first path in the file manager (only when it has a path).
//
// The list is as tall as its lines and never scrolls itself: it sits in the sheet's scroll area,
// which follows the current line when the arrows move it, and passes the wheel on. Painting
// covers only the lines on screen, and a line's height is one of two (with or without a note),
// so a category of thousands of items unfolds at once. setItems() copies what the lines show;
// lines whose items stay keep their place (a dropped item only removes its own line).
// Each line carries its accessible name (title, size) and a checked state. Main thread only.
#pragma once

#include "engine/Models.h"

#include "ui/RowListView.h"

#include <functional>
#include <vector>

class ConfirmItemList : public RowListView {
    Q_OBJECT
public:
    // `drop` is asked to take an item out of the clean (by its id).
    explicit ConfirmItemList(std::function<void(const Uuid& item)> drop, QWidget* parent = nullptr);
    ~ConfirmItemList() override;

    void setItems(const std::vector<const ScanItem*>& items);
    int lineCount() const;
    QString titleAt(int line) const;
    QString noteAt(int line) const;
    // Where a line's tick and magnifier are (empty without one), in the viewport's coordinates.
    QRect tickRect(int line) const;
    QRect revealRect(int line) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void rowClicked(const QModelIndex& index, const QPoint& pos) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Model;
    class Delegate;
    struct Parts;
    Parts parts(int line) const;
    void dropAt(int line);
    void fitHeight();

    std::function<void(const Uuid&)> drop_;
    Model* model_;
    Delegate* delegate_;
};
