// The main window's content: header (disk line, gauge, history, settings and scan buttons; the
// settings button is the one visible way to the settings on a desktop without a tray), the banners
// that speak only when they have something to say (update, disk access, scan progress, running
// build), the start screen or the sidebar (ContentSidebar) beside the selected page
// (ContentPageHost), and the footer of actions (ContentFooter).
//
// It keeps three pieces of its own: the selected tag and whether the confirmation or the
// history sheet is open. Everything else is read from AppState on each `changed()`; what to show
// is decided by the pure functions of ContentPresenter. The sidebar and the page host keep the
// state of their rows and page across the model's updates.
//
// Main thread only. Sheets are window-modal dialogs opened with open(); at most one of each.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppState;
class Button;
class ContentFooter;
class ContentPageHost;
class ContentSidebar;
class DiskBar;
class QDialog;
class QListWidget;
class QStackedWidget;
class Spinner;
class SymbolLabel;
class TextLabel;

class ContentView : public QWidget {
    Q_OBJECT
public:
    // The two sheets the window opens (the clean confirmation and the cleanup history), each a
    // window-modal dialog parented to the window; empty ones make CleanConfirmSheet and
    // HistoryView (tests hand in plain dialogs).
    struct Sheets {
        std::function<QDialog*(AppState&, QWidget* parent)> confirm;
        std::function<QDialog*(AppState&, QWidget* parent)> history;
    };

    // The window's smallest size; every text that must stay whole fits at it.
    static constexpr int minimumWidth = 680;
    static constexpr int minimumHeight = 500;

    ContentView(AppState& state, std::string initialTag, Sheets sheets = {}, QWidget* parent = nullptr);

    const std::optional<std::string>& selectedTag() const { return selectedTag_; }
    // Selects a page as a click on its row would.
    void select(const std::string& tag);
    // The window's repair of the selection (a vanished category falls back to "xray").
    void syncSelection();

    QDialog* confirmSheet() const;
    QDialog* historySheet() const;
    // The page widget shown now (start screen, X-ray, activity, uninstaller or category page).
    QWidget* page() const;
    QListWidget* sidebar() const;

signals:
    // The header's settings button was pressed (the application opens its settings window).
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab walk the window in reading order: header, banners, sidebar, page,
    // footer. Pages and their lazily made rows join the focus chain after the footer, so the
    // chain's own order would jump from the sidebar to the footer.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* buildHeader();
    QWidget* buildBanners();

    void refresh();
    void openConfirm();
    void openHistory();
    std::vector<QWidget*> tabChain() const;

    AppState& state_;
    Sheets sheets_;
    std::optional<std::string> selectedTag_;
    std::vector<std::string> keys_;  // the category keys the selection was last repaired for

    QWidget* header_ = nullptr;
    QWidget* banners_ = nullptr;
    TextLabel* diskLine_ = nullptr;
    DiskBar* diskBar_ = nullptr;
    Button* scanButton_ = nullptr;
    QWidget* accessBanner_ = nullptr;
    QWidget* progressRow_ = nullptr;
    Spinner* progressSpinner_ = nullptr;
    TextLabel* progressText_ = nullptr;
    SymbolLabel* buildWarning_ = nullptr;
    QStackedWidget* mainArea_ = nullptr;
    TextLabel* startText_ = nullptr;
    ContentSidebar* sidebar_ = nullptr;
    ContentPageHost* pages_ = nullptr;
    ContentFooter* footer_ = nullptr;

    QPointer<QDialog> confirm_;
    QPointer<QDialog> history_;
};
