// The live activity page: which programs write to the disk right now. A header with the total
// write rate, a one-line explanation, the free-space forecast banner, column titles and one
// row per writer group the monitor publishes, refreshed on every `changed()` of the monitor;
// rows are kept per group key so a tick updates them in place.
//
// Stopping: an enabled stop button keeps a copy of its group and opens a window-modal
// confirmation (open(), never exec()); "Kapat" hands the copy to DiskActivityMonitor::stop,
// which signals exactly the processes seen then (checked against their start times, never our
// own), "Vazgeç" does nothing; either clears the copy. A tick while the box is open leaves the
// copy alone. Main thread only.
#pragma once

#include "analysis/DiskActivityMonitor.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <unordered_map>

class ActivityBanner;
class ActivityRow;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;
class TextLabel;

class ActivityView : public QWidget {
    Q_OBJECT
public:
    // `terminate` replaces the real signal in tests (see DiskActivityMonitor::stop).
    explicit ActivityView(DiskActivityMonitor& monitor, DiskActivityMonitor::Terminate terminate = {},
                          QWidget* parent = nullptr);

    // Redraws from the monitor (also done on every `changed()`).
    void refresh();

    // The rows in display order.
    std::vector<ActivityRow*> rows() const;
    ActivityBanner* banner() const { return banner_; }
    TextLabel* totalLabel() const { return total_; }
    // The group waiting for confirmation, if any.
    const std::optional<WriterStat>& confirmStop() const { return confirmStop_; }
    // The open confirmation, if any.
    QMessageBox* confirmation() const;

private:
    void askToStop(const WriterStat& writer);

    DiskActivityMonitor& monitor_;
    DiskActivityMonitor::Terminate terminate_;
    std::optional<WriterStat> confirmStop_;
    QPointer<QMessageBox> box_;

    TextLabel* total_ = nullptr;
    ActivityBanner* banner_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::unordered_map<std::string, ActivityRow*> rowsByKey_;
};
