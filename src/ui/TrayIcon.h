// The menu-bar item of the windowed application: a tray icon showing the used percentage
// (MenuBarLabel), the popover it opens and the context menu that menu-only panels show
// instead. The icon is redrawn only when its text (or the low-disk mark) changes, not on every
// update of the model; the tooltip carries the header's text (free space and fullness). A click toggles the popover below the icon; the
// popover's and the menu's "Detaylar", "Ayarlar" and "Çıkış" call the actions handed in.
//
// Main thread only. The popover is a top-level popup owned here.
#pragma once

#include "ui/MenuBarView.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class AppState;
class MenuBarPopover;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(AppState& state, MenuBarView::Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon* icon() const { return icon_; }
    MenuBarPopover* popover() const { return popover_.get(); }
    QMenu* menu() const { return menu_.get(); }

    void show();
    // Hides the icon and closes the popover.
    void hide();
    // Opens the popover below the icon when it is closed, closes it when it is open.
    void togglePopover();

private:
    void refresh();
    void fillMenu();

    AppState& state_;
    MenuBarView::Actions actions_;
    QSystemTrayIcon* icon_;
    std::unique_ptr<MenuBarPopover> popover_;
    std::unique_ptr<QMenu> menu_;
    QString shownText_;
    bool shownLow_ = false;
    bool drawn_ = false;
    // When the popover last closed: a click on the icon closes an open popup before the icon
    // hears it, and must not open it again at once.
    std::chrono::steady_clock::time_point popoverClosed_{};
};
