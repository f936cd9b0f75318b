// The main window's detail area: holds the one page of the selected tag (start screen, X-ray,
// live monitor, uninstaller or a category's items) and keeps it following the model.
//
// The page is built anew only when the tag (or whether it shows the start screen) changes, so
// view-local state of a page (an expanded row, the uninstaller's search) survives the model's
// updates. A category page's item list (ItemListView) follows the model by itself and keeps its
// open details by item id, whatever the refresh.
//
// Main thread only.
#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>

class AppState;
class QVBoxLayout;
class TextLabel;

class ContentPageHost : public QWidget {
    Q_OBJECT
public:
    explicit ContentPageHost(AppState& state, QWidget* parent = nullptr);

    // Shows the page of `tag`, building it only when the tag changed, and updates it in place.
    void refresh(const std::optional<std::string>& tag);
    QWidget* page() const { return page_; }

    // The start screen's symbol and text (object name "startText"), filled by the caller.
    static QWidget* buildStartScreen(TextLabel** text = nullptr);

private:
    QWidget* buildXRayPage();
    QWidget* buildCategoryPage(std::size_t index);

    AppState& state_;
    QVBoxLayout* box_ = nullptr;
    QWidget* page_ = nullptr;
    std::optional<std::string> pageTag_;  // the tag the current page was built for
    bool pageWasStart_ = false;
    // The category page's size, which follows the model.
    TextLabel* categorySize_ = nullptr;
};
