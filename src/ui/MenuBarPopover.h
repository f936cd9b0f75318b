// The window of the menu-bar popover: a frameless Qt::Popup holding a MenuBarView, opened
// below the tray icon (PopoverPlacement decides where). Like any popup it closes on a click
// outside it; it also closes on Escape and after "Detaylar", "Ayarlar" or "Çıkış", but not on
// "Tara", so the user sees the scan start. While open it keeps its height fitted to the view
// and is placed again by the same rule. It opens at its final size: the disk-write line's
// place is kept while the popover is open, so a writer showing up a tick later (the monitor's
// first rates come a few seconds after start) does not push the buttons away from a click.
// Main thread only.
#pragma once

#include "ui/MenuBarView.h"

#include <QRect>
#include <QWidget>

#include <optional>

class MenuBarPopover : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPopover(AppState& state, MenuBarView::Actions actions = {}, QWidget* parent = nullptr);

    MenuBarView* view() const { return view_; }
    // Opens the popover at the tray icon's global rectangle (nothing or empty: at the cursor).
    void popup(std::optional<QRect> iconGeometry);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    MenuBarView* view_;
    std::optional<QRect> icon_;
};
