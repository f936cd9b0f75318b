// The uninstaller page of the main window: header with refresh, a drop zone for one
// application bundle, the long-unused banner, the model's last message, the search field and
// the list of applications (one AppRow each, reused by bundle path across refreshes). Picking
// "Kaldır" on a row, or dropping a bundle the model prepares, opens the UninstallSheet.
//
// The page keeps only view-local state (search text, longest-unused order, the open sheet,
// drag hover); every list and sum is derived again from the model's `apps` on each change.
// The first showing starts the inventory while the model has never loaded. Main thread only;
// the model's callbacks arrive on the main thread and are dropped once the page is gone.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <string>

class AppRow;
class Button;
class Card;
class AppDropZone;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class Spinner;
class SymbolLabel;
class SymbolView;
class TextLabel;
class Uninstaller;
class UninstallSheet;

class UninstallerView : public QWidget {
    Q_OBJECT
public:
    using Clock = std::chrono::system_clock;

    explicit UninstallerView(Uninstaller& model, QWidget* parent = nullptr);
    ~UninstallerView() override;

    // The time the last-use texts and the banner are measured against (tests fix it).
    void setClock(std::function<Clock::time_point()> now);

    bool sortUnused() const { return sortUnused_; }
    UninstallSheet* sheet() const { return sheet_; }
    // Opens the sheet for `app`, closing one already open (what a row's button and a
    // prepared drop do).
    void setTarget(const InstalledApp& app);
    // What a drop of these URLs does: true when anything was dropped; the first local ".app"
    // bundle among them (only the first URL counts) is prepared.
    bool dropUrls(const QList<QUrl>& urls);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyTints();

    Uninstaller& model_;
    std::function<Clock::time_point()> now_;
    bool sortUnused_ = false;
    QPointer<UninstallSheet> sheet_;

    SymbolView* moon_;
    Spinner* headerSpinner_;
    AppDropZone* dropZone_;
    Card* banner_;
    TextLabel* bannerText_;
    Button* bannerButton_;
    SymbolLabel* message_;
    QLineEdit* search_;
    QWidget* placeholder_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    std::map<std::string, AppRow*> rows_;
};
