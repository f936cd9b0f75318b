// The main window's content: header (disk line, gauge, history and scan buttons), the banners
// that speak only when they have something to say (update, disk access, scan progress, running
// build), the start screen or the sidebar beside the selected page, and the footer of actions.
//
// It keeps three pieces of its own: the selected tag and whether the confirmation or the
// history sheet is open. Everything else is read from AppState on each `changed()`; what to show
// is decided by the pure functions of ContentPresenter. The sidebar's rows are rebuilt only when
// the ordered category keys change and otherwise updated in place; the page is built anew only
// when the tag changes, so view-local state of a page (an expanded row, the uninstaller's
// search) survives the model's updates. Category pages build their item rows in batches as they
// scroll into view.
//
// Main thread only. Sheets are window-modal dialogs opened with open(); at most one of each.
#pragma once

#include "ui/ContentPresenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppState;
class Button;
class DiskBar;
class QDialog;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QVBoxLayout;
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

    QDialog* confirmSheet() const { return confirm_; }
    QDialog* historySheet() const { return history_; }
    // The page widget shown now (start screen, X-ray, activity, uninstaller or category page).
    QWidget* page() const { return page_; }
    QListWidget* sidebar() const { return sidebar_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab walk the window in reading order: header, banners, sidebar, page,
    // footer. Pages and their lazily made rows join the focus chain after the footer, so the
    // chain's own order would jump from the sidebar to the footer.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* buildHeader();
    QWidget* buildBanners();
    QWidget* buildFooter();
    QWidget* buildStartScreen(TextLabel** text);
    QWidget* buildCategoryPage(std::size_t index);
    QWidget* buildXRayPage();

    void refresh();
    void refreshSidebar();
    void refreshPage();
    void refreshFooter();
    void fillMoveMenu();
    void openConfirm();
    void openHistory();
    std::vector<QWidget*> tabChain() const;
    void fitFooterTexts(bool archiving, bool uploading);

    AppState& state_;
    Sheets sheets_;
    std::optional<std::string> selectedTag_;
    std::vector<std::string> keys_;     // the category keys the sidebar was built for
    bool keysKnown_ = false;
    std::optional<std::string> pageTag_;  // the tag the current page was built for
    bool pageWasStart_ = false;
    bool updatingSidebar_ = false;

    QWidget* header_ = nullptr;
    QWidget* banners_ = nullptr;
    QWidget* detailHolder_ = nullptr;
    QWidget* footer_ = nullptr;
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
    QListWidget* sidebar_ = nullptr;
    std::vector<QListWidgetItem*> categoryItems_;
    QListWidgetItem* monitorItem_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
    QWidget* page_ = nullptr;
    // The category page's parts that follow the model.
    std::vector<std::pair<std::string, QWidget*>> itemRows_;  // item id, ItemRow
    TextLabel* categorySize_ = nullptr;

    SymbolLabel* summary_ = nullptr;
    Spinner* archivingSpinner_ = nullptr;
    TextLabel* archivingText_ = nullptr;
    SymbolLabel* iCloudLabel_ = nullptr;
    Button* moveButton_ = nullptr;
    QMenu* moveMenu_ = nullptr;
    Button* smartButton_ = nullptr;
    Button* cleanButton_ = nullptr;

    QPointer<QDialog> confirm_;
    QPointer<QDialog> history_;
};
