// What lies behind one scan item, shown under its row when opened: one sentence on what
// cleaning it does (`consequence`), then for each of its first 40 paths the size, the number of
// files, the last change and the three biggest files, with a button that shows the path in the
// file manager.
//
// The inspection (`inspectPaths`, a pure walk over Directory::walk with caps that tests can
// lower) runs on a thread of its own when the view is built; its result is queued back to the
// main thread and shown if the view still exists. Destroying the view (closing the row) asks
// the walk to stop early, and its result is dropped. A new view inspects again. The view only
// reads the item. Main thread, except inspectPaths (any thread, shares nothing).
#pragma once

#include "engine/Models.h"
#include "ui/Style.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

// The caps of one item's inspection.
struct InspectLimits {
    size_t paths = 40;         // paths inspected, in order; later ones get no PathInfo
    size_t entries = 300'000;  // entries looked at below one path
};

class ItemDetailView : public QWidget {
    Q_OBJECT
public:
    struct PathInfo {
        Uuid id = Uuid::random();
        std::filesystem::path url;
        std::int64_t bytes = 0;  // allocated bytes of the regular files counted
        int files = 0;
        std::optional<std::chrono::system_clock::time_point> modified;
        // Up to three (name, bytes), biggest first; empty when fewer than two files were counted.
        std::vector<std::pair<std::string, std::int64_t>> biggest;
    };

    struct Consequence {
        std::string symbol;
        QString sentence;  // shown as it is (not looked up)
        Style::SystemColor color;
    };

    using Limits = InspectLimits;

    explicit ItemDetailView(const ScanItem& item, QWidget* parent = nullptr);
    ~ItemDetailView() override;

    // What cleaning `item` does: its tool's own command, the Trash, a permanent deletion that
    // may matter, or one that regrows by itself; first match in that order.
    static Consequence consequence(const ScanItem& item);

    // The walk itself. Stops early (with what it found so far) when `cancel` becomes true.
    static std::vector<PathInfo> inspectPaths(const std::vector<std::filesystem::path>& paths, Limits limits = {},
                                              const std::atomic<bool>* cancel = nullptr);
    // Adds (name, bytes) to a biggest-first list of at most three when the list is not full or
    // its smallest entry is strictly smaller; equal sizes keep the order they were found in.
    static void keepBiggest(std::vector<std::pair<std::string, std::int64_t>>& biggest, std::string name,
                            std::int64_t bytes);
    // Runs inspectPaths as a task and calls `done` on the main thread with the result (empty if
    // the walk failed), unless `context` was destroyed or `cancel` set by then. Returns at once.
    static void inspect(std::vector<std::filesystem::path> paths, QObject* context,
                        std::function<void(std::vector<PathInfo>)> done,
                        std::shared_ptr<std::atomic<bool>> cancel = nullptr, Limits limits = {});

    // Present once the inspection finished.
    const std::optional<std::vector<PathInfo>>& infos() const { return infos_; }
    // Number of path blocks shown.
    int pathBlocks() const;

    // Sets the caps of the views built after this call (tests).
    static void setLimitsForTesting(Limits limits);

signals:
    void inspected();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showInfos(std::vector<PathInfo> infos);

    ScanItem item_;
    std::optional<std::vector<PathInfo>> infos_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    class SymbolLabel* sentence_ = nullptr;
    Style::SystemColor sentenceColor_ = Style::SystemColor::green;
    QWidget* progress_ = nullptr;
    QVBoxLayout* paths_ = nullptr;
};
