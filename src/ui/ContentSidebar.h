// The main window's sidebar: the tools' rows (X-ray, live monitor, uninstaller) under their
// header, then one row per category of the last scan under the cleaning header. Each row keeps
// its tag in the item's `tagRole`; headers have none and cannot be selected.
//
// The category rows are rebuilt only when the ordered category keys change and otherwise
// updated in place, so the selection and the scroll position survive the model's updates. The
// selection follows the window's tag through refresh() without counting as a click; a click or
// an arrow key on a row emits chosen().
//
// Main thread only.
#pragma once

#include <QListWidget>

#include <optional>
#include <string>
#include <vector>

class AppState;

class ContentSidebar : public QListWidget {
    Q_OBJECT
public:
    static constexpr int tagRole = Qt::UserRole + 1;
    static constexpr int fixedWidth = 214;

    explicit ContentSidebar(AppState& state, QWidget* parent = nullptr);

    // Rows follow the model; the row of `selectedTag` is selected (none when no row has it).
    void refresh(const std::optional<std::string>& selectedTag);

signals:
    // The user moved the selection to the row of `tag`.
    void chosen(const std::string& tag);

private:
    AppState& state_;
    std::vector<QListWidgetItem*> categoryItems_;
    bool keysKnown_ = false;
    bool updating_ = false;
    QListWidgetItem* monitorItem_ = nullptr;
};
