// The content of the menu-bar popover, 320 wide: the brand and the free space, the disk
// gauge, the update banner, a running-build warning, the disk-write line, the last automatic
// clean (only while automatic cleaning is on), the size of every scanned category with the
// total selected for cleaning, and the buttons "Tara", "Detaylar", "Ayarlar" and "Çıkış".
//
// It reads the model and sends "Tara" to it; the other three buttons call the actions handed
// in (the application's scenes open the main window and the settings and quit) and then emit
// windowActionTriggered() so the popover can close. It refreshes on the model's changed() and
// on the disk-activity monitor's changed(); category lines are reused by category id.
// Main thread only.
#pragma once

#include "platform/Uuid.h"

#include <QWidget>

#include <functional>
#include <map>

class AppState;
class Button;
class DiskBar;
class QVBoxLayout;
class SymbolLabel;
class TextLabel;

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMain;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    static constexpr int width = 320;

    explicit MenuBarView(AppState& state, Actions actions = {}, QWidget* parent = nullptr);

    void setActions(Actions actions) { actions_ = std::move(actions); }
    // Keeps the disk-write line's place while it has nothing to say, so the line coming and
    // going (a writer every few seconds) moves nothing below it. The popover reserves it while
    // it is open; laid out alone the view gives the empty line no space.
    void reserveActivityLine(bool reserve);

signals:
    // "Detaylar", "Ayarlar" or "Çıkış" was pressed (after its action ran).
    void windowActionTriggered();
    // What the view shows changed, so its height may have changed.
    void contentChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    class CategoryLine;
    void refresh();
    void refreshActivity();
    void recolor();
    void trigger(const std::function<void()>& action);

    AppState& state_;
    Actions actions_;
    TextLabel* free_;
    DiskBar* disk_;
    SymbolLabel* build_;
    SymbolLabel* activity_;
    SymbolLabel* autoRun_;
    QWidget* categories_;
    QVBoxLayout* lines_;
    TextLabel* selectedTotal_;
    TextLabel* placeholder_;
    Button* scan_;
    std::map<Uuid, CategoryLine*> lineById_;
};
