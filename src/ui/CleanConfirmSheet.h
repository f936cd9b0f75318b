// The sheet between the user's selection and every manual clean: nothing is removed until the
// user confirms here. A window-modal dialog of 620 × 640, opened with open().
//
// Review page: the total to free, the space bar (what the disk gains), the items that need
// attention with a demanded acknowledgement, the selected items in three groups by what the
// clean does to them (deleted, moved to the Trash, cleaned by the owning tool), per category
// folded or unfolded, each item with a tick that drops it from the clean and a magnifier that
// shows it in the file manager. The clean button starts the clean through the model; the
// cleaning page has no control; the result page shows what this clean did.
//
// Every list and figure is derived from the model (CleanConfirmFigures), over the selection with
// each path once (a path offered by two categories is listed in the first, under the more
// careful rating), which the model computes once per change of the selection: a changed() that
// leaves the selection and the Trash setting as they were, and unfolding a category, make no
// group or line again. The sheet keeps only its own view state: the phase, the acknowledgement,
// the unfolded categories and, from the moment the clean finishes, a copy of its result (the
// model's follow-up scan clears lastResult at once). Rows are reused by id so the unfolded state
// and focus survive a refresh.
//
// Keys: Return presses the clean button only while it is enabled, "Bitti" on the result page
// (no other button takes Return). Escape and the window's close button close the sheet in
// review, are ignored while cleaning, and act as "Bitti" on the result page.
//
// Render mode (the screenshots) lays the list out without a scroll area, from the top.
// Main thread only; the model calls the completion on the main thread, and a completion that
// arrives after the sheet is gone is dropped.
#pragma once

#include "engine/Models.h"
#include "platform/Uuid.h"
#include "ui/CleanConfirmFigures.h"

#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class AppState;
class Button;
class QCheckBox;
class QStackedLayout;
class QVBoxLayout;
class SymbolView;
class TextLabel;

class CleanConfirmSheet : public QDialog {
    Q_OBJECT
public:
    enum class Phase { review, cleaning, done };
    using Group = CleanConfirmFigures::Group;

    static constexpr int width = 620;
    static constexpr int height = 640;

    explicit CleanConfirmSheet(AppState& state, QWidget* parent = nullptr);
    CleanConfirmSheet(AppState& state, std::set<Uuid> expanded, bool renderMode, QWidget* parent = nullptr);
    ~CleanConfirmSheet() override;

    Phase phase() const { return phase_; }
    bool riskAck() const { return riskAck_; }
    const std::set<Uuid>& expanded() const { return expanded_; }
    bool renderMode() const { return renderMode_; }
    // The result of this sheet's clean, once it finished.
    const std::optional<CleanResult>& cleanResult() const { return result_; }

    // The clean button's action: cleaning, then the model's clean.
    void start();

    // Escape and the window's close button (see above).
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    class SpaceBar;
    class RiskBanner;
    class GroupView;
    class CategoryBlock;

    QWidget* buildReview();
    QWidget* buildCleaning();
    QWidget* buildDone();
    void refresh();
    void refreshReview();
    void refreshDone();
    void finish();
    void toggleExpanded(const Uuid& category);
    // Drops the item from the clean through the model (looked up again by id).
    void dropItem(const Uuid& category, const Uuid& item);
    void recolor();

    AppState& state_;
    std::set<Uuid> expanded_;
    bool renderMode_;
    bool riskAck_ = false;
    Phase phase_ = Phase::review;
    std::optional<CleanResult> result_;
    // What the review page shows, made from the model's selection list (the groups point into
    // it, and holding it keeps it alive) and the Trash setting, until either changes.
    struct Shown {
        std::shared_ptr<const std::vector<ScanCategory>> selection;
        bool permanent = false;
        std::vector<Group> groups;
        std::vector<const ScanItem*> risky;
        std::int64_t total = 0;
        int itemCount = 0;
        std::size_t categoryCount = 0;
    };
    Shown shown_;

    QStackedLayout* pages_ = nullptr;
    // Review page.
    TextLabel* total_ = nullptr;
    TextLabel* counts_ = nullptr;
    SpaceBar* bar_ = nullptr;
    TextLabel* freeLine_ = nullptr;
    TextLabel* trashNote_ = nullptr;
    RiskBanner* risk_ = nullptr;
    QVBoxLayout* groupColumn_ = nullptr;
    std::map<std::string, GroupView*> groupById_;
    QCheckBox* ack_ = nullptr;
    Button* clean_ = nullptr;
    // Cleaning page.
    TextLabel* status_ = nullptr;
    // Result page.
    TextLabel* freed_ = nullptr;
    TextLabel* doneCounts_ = nullptr;
    QWidget* errors_ = nullptr;
    TextLabel* errorTitle_ = nullptr;
    std::vector<TextLabel*> errorLines_;
    Button* openTrash_ = nullptr;
    Button* finishButton_ = nullptr;
    SymbolView* doneMark_ = nullptr;
};
