// The one model of the windowed application. It owns the settings, the cleanup history, the
// disk-activity monitor and the scanner, publishes the disk status and the results of scans,
// cleans, archives and the automatic clean, and runs the application's own timers. Every view
// reads it and sends every user action (scan, select, clean, archive) through it.
//
// Threading: a main-thread QObject; every field is read and written on the main thread only,
// and every change ends with exactly one `changed()` (changes of the settings and the history
// are forwarded as `changed()` too). Long work runs through the model's task service (Tasks,
// started by the launcher of `Services`), on copies taken at its start: the scanner value, the
// settings snapshot, the category list. Progress and results come back on the main thread with
// the model as context; the service goes with the model, so a task that ends later (a scan
// still walking the disk, a clean still removing) drops its result instead of touching a dead
// model. A task that throws ends as a failure: an error line in the result and a log line.
// The settings and the history are written as store tasks, one after the other and off the
// main thread; flushStores() (quitting, the destructor) waits for what is still to be written.
//
// Everything that reaches outside the model (clocks, disk figures, volumes, the scan, the
// cleaner, notifications, the stored values, the home folder, the welcome window) comes
// through `Services`, so tests drive a whole world. `Options::passive` builds the model that
// the screenshot renderers and screen tests use: no timers, no monitor, no welcome window, no
// appearance change, no automatic clean, no eviction, no update check, no notification;
// nothing is written to the stored values unless a caller asks for an operation that writes.
//
// Changes (the user's clean, the automatic clean, both archives, the eviction pass, an
// uninstall) never run beside each other: a change asked for while another runs is a silent
// no-op, and the screens disable what would start one (changeRunning()). A scan runs beside a
// change; a second scan while one runs is a no-op. Quitting waits for a running change, and the
// automatic clean that has not begun removing ends without removing.
#pragma once

#include "analysis/DiskActivityMonitor.h"
#include "analysis/DiskXRay.h"
#include "app/AppStateSelection.h"
#include "app/SelectionIndex.h"
#include "app/Tasks.h"
#include "app/Updater.h"
#include "engine/AppSettings.h"
#include "engine/Cleaner.h"
#include "engine/HistoryStore.h"
#include "engine/Models.h"
#include "engine/Scanner.h"
#include "platform/ByteFormat.h"
#include "platform/Defaults.h"
#include "uninstaller/Uninstaller.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QTimer;

class AppState : public QObject {
    Q_OBJECT

public:
    using WallClock = std::chrono::system_clock;
    using SteadyClock = std::chrono::steady_clock;
    using Task = std::function<void()>;

    static constexpr std::string_view pendingKey = "OrbelleICloudPending";
    // The low-disk notification is posted at most once per this many seconds.
    static constexpr std::chrono::seconds lowDiskAlertSpacing{21600};

    // Each part left empty takes the real one. Every function but `presentWelcome` and
    // `applyAppearance` may be called from a worker thread and must be safe there.
    struct Services {
        std::function<WallClock::time_point()> now;
        std::function<SteadyClock::time_point()> steadyNow;
        // Free bytes of the data volume; no value when the reading failed.
        std::function<std::optional<std::int64_t>()> freeBytes;
        std::function<std::int64_t()> totalBytes;
        std::function<std::vector<fs::path>()> externalVolumes;
        std::function<std::string(const fs::path&)> volumeName;
        std::function<std::int64_t(const fs::path&)> volumeFreeBytes;
        std::function<bool()> hasFullDiskAccess;
        // Real: the desktop notifier (which posts only in the windowed application).
        std::function<void(const std::string& title, const std::string& body)> notify;
        std::function<bool()> isBuildRunning;
        std::function<std::vector<ScanCategory>(const Scanner&, const ScanConfig&, const ProgressCallback&)> scanAll;
        std::function<DiskXRay(const Scanner&)> diskXRay;
        std::function<CleanResult(const std::vector<ScanCategory>&, bool personalPermanent, bool emptyTrashAfter)> clean;
        std::function<CleanResult(const std::vector<ScanCategory>&, const fs::path& volume)> archiveToExternal;
        std::function<std::pair<CleanResult, std::vector<fs::path>>(const std::vector<ScanCategory>&)> archiveToICloud;
        std::function<Cleaner::Eviction(const std::vector<fs::path>&)> evictUploaded;
        std::function<std::optional<fs::path>()> iCloudDriveRoot;
        // Whether a category can find nothing on this machine (Scanner::findsNothingHere of
        // the model's home): its folders are all Mac places and none exists here.
        std::function<bool(const Scanner&, CategoryKey)> findsNothingHere;
        std::function<void()> invalidateIndex;
        // Starts a task's work on a thread of its own and returns at once; empty: the task
        // service's own threads.
        std::function<void(Task)> run;
        // Main thread. Real: nothing (the windowed application hands in its welcome window).
        std::function<void(AppState&)> presentWelcome;
        // Main thread: the stored light or dark appearance.
        std::function<void()> applyAppearance;
        std::optional<Defaults> defaults;
        std::optional<fs::path> home;
        // Interface language (of the sizes in notifications).
        std::function<Language()> language;
        // Interface-language lookup of a Turkish text, handed to the monitor and the
        // uninstaller.
        DiskActivityMonitor::Translate translate;
        // The monitor's own world; its `notify` and `translate`, when empty, are the ones above.
        DiskActivityMonitor::Environment activity;
        // The updater's feed and timings; a passive model never schedules its checks.
        std::optional<Updater::Options> updater;
        // The uninstaller's world; its translate and home, when empty, and its language are
        // the model's.
        Uninstaller::Environment uninstaller;
    };

    struct Timings {
        std::chrono::milliseconds autoCleanEvery{300'000};
        std::chrono::milliseconds firstAutoClean{3'000};
        std::chrono::milliseconds refreshEvery{60'000};
        std::chrono::milliseconds firstEviction{5'000};
        std::chrono::milliseconds welcomeDelay{800};
    };

    struct Options {
        bool passive = false;
        Timings timings;
    };

    AppState();
    explicit AppState(Services services);
    AppState(Services services, Options options, QObject* parent = nullptr);
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // --- Published state
    const std::vector<ScanCategory>& categories() const { return categories_; }
    bool isScanning() const { return isScanning_; }
    const std::optional<CleanResult>& lastResult() const { return lastResult_; }
    bool isCleaning() const { return isCleaning_; }
    const std::string& cleanStatus() const { return cleanStatus_; }
    std::int64_t freeBytes() const { return freeBytes_; }
    double usedFraction() const { return usedFraction_; }
    // Size of the data volume, read afresh (0 when it cannot be read).
    std::int64_t totalBytes() const { return services_->totalBytes(); }
    bool buildRunningWarning() const { return buildRunningWarning_; }
    // The last X-ray, replaced only by a new one: a view compares the pointer to know.
    const std::shared_ptr<const DiskXRay>& xray() const { return xray_; }
    Updater& updater() { return *updater_; }
    const Updater& updater() const { return *updater_; }
    Uninstaller& uninstaller() { return *uninstaller_; }
    const Uninstaller& uninstaller() const { return *uninstaller_; }
    DiskActivityMonitor& activity() { return *activity_; }
    const DiskActivityMonitor& activity() const { return *activity_; }
    std::int64_t lastScanSeconds() const { return lastScanSeconds_; }
    std::int64_t iCloudPendingBytes() const { return iCloudPendingBytes_; }
    AppSettings& settings() { return *settings_; }
    const AppSettings& settings() const { return *settings_; }
    HistoryStore& history() { return *history_; }
    const HistoryStore& history() const { return *history_; }
    const Scanner& scanner() const { return scanner_; }
    const std::string& lastAutoRunText() const { return lastAutoRunText_; }
    const std::string& scanStatus() const { return scanStatus_; }
    bool fullDiskAccess() const { return fullDiskAccess_; }
    const std::vector<fs::path>& externalVolumes() const { return externalVolumes_; }
    std::string volumeName(const fs::path& volume) const { return services_->volumeName(volume); }
    std::int64_t volumeFreeBytes(const fs::path& volume) const { return services_->volumeFreeBytes(volume); }
    bool isArchiving() const { return isArchiving_; }
    bool isEvicting() const { return evicting_; }
    bool isPassive() const { return options_.passive; }
    // A clean, an archive, the eviction pass or an uninstall runs: nothing else may start one.
    bool changeRunning() const { return tasks_->changeRunning(); }
    Tasks& tasks() { return *tasks_; }

    // --- Derived values
    // usedFraction as a whole percentage, halves away from zero.
    int usedPercent() const;
    // The alert is on and the free space is known and below the threshold.
    bool isLowDisk() const;
    // The selection's figures are computed once per change of the selection (safeAvailableBytes
    // once per list) over the list's SelectionIndex, and read from there until the next change.
    std::int64_t totalSelectedBytes() const;
    std::int64_t safeAvailableBytes() const;
    std::int64_t archivableSelectedBytes() const;
    // The selection as a clean takes it, each path once (AppStateSelection::distinctSelection):
    // the same list, by identity, until the selection or the categories change.
    std::shared_ptr<const std::vector<ScanCategory>> distinctSelection() const;
    bool iCloudAvailable() const;
    // The categories that can find nothing on this machine (the Xcode and simulator ones on a
    // Linux home), read afresh: the settings leave them out of their lists while the stored
    // settings keep them as they are.
    std::set<CategoryKey> categoriesFindingNothing() const;

    // --- Operations
    // Re-reads free space and used fraction; posts the low-disk notification when due.
    void refreshDisk();
    // The scan the user asks for: the home index is dropped first, so the disk map and the
    // scanners that read it share one new walk and show the folders as they are now. Nothing
    // happens while a scan runs.
    void scan();
    // `completion` runs on the main thread once the clean is complete, while lastResult
    // still holds its outcome; not at all when a clean is already running.
    void performClean(std::function<void()> completion = {});
    void runAutoCleanIfDue();
    void toggle(const ScanItem& item, const ScanCategory& category);
    void setAll(const ScanCategory& category, bool selected);
    void selectSafeOnly();
    // Moves the selection to `volume`; a volume no longer mounted only refreshes the list.
    void performArchive(const fs::path& volume);
    void performICloudArchive();
    void evictICloudPending();

    // For callers: a fresh list of the external volumes (the move menu's refresh), and the
    // results the screenshot renderers compute themselves.
    void refreshVolumes();
    void setCategories(std::vector<ScanCategory> categories);
    void setXRay(std::optional<DiskXRay> xray);
    // Runs `fn` on the main thread as soon as no change runs (at once when none does):
    // quitting waits for it so no removal or move is cut off.
    void afterChangesFinish(std::function<void()> fn);
    // Blocks until every settings and history write asked for so far has been written.
    void flushStores() { tasks_->flushStores(); }
    // Quitting: stops every timer of the model, its monitor and its updater, cancels the
    // delayed first runs and refuses later changes, so nothing new starts while a running
    // change is waited for; an automatic clean still scanning ends without removing. The
    // uninstaller's own waits keep running: they belong to a removal under way.
    void stopTimers();

    // The pending list as stored: a missing value or one of another type reads as empty.
    std::vector<fs::path> pendingList() const;

    // The automatic clean's one-line status in the interface language: never run, or how long
    // ago.
    static std::string autoRunText(const std::optional<WallClock::time_point>& lastRun, WallClock::time_point now,
                                   Language language = Language::turkish);
    // to - from in whole nanoseconds of the wall clock, held at the limits of its range.
    static WallClock::duration between(WallClock::time_point from, WallClock::time_point to);

signals:
    void changed();

private:
    bool updateAutoRunText();
    double readUsedFraction() const;
    std::int64_t readFree() const;
    void notify(const std::string& title, const std::string& body) const;
    std::string size(std::int64_t bytes) const;
    void storePending(const std::vector<fs::path>& list) const;
    void scheduleTimers();
    void readDisk();

    // The scan that follows a change; it reuses a home index younger than its age limit
    // (a manual clean dropped it already, archives keep it).
    void rescan();
    void scanPartEnded();
    // A new list (from a scan or a caller) with the index built for it.
    void replaceCategories(std::vector<ScanCategory> categories, SelectionIndex index);
    // A selected flag changed: the figures kept for the selection are computed again when read.
    void selectionChanged();
    void finishClean(CleanResult result, std::vector<std::string> names, std::function<void()> completion);
    void finishAutoClean(std::optional<CleanResult> result, std::vector<std::string> names);
    void finishArchive(CleanResult result, std::vector<std::string> names);
    void finishICloudArchive(CleanResult result, std::vector<fs::path> moved, std::vector<std::string> names,
                             std::int64_t noted);
    void finishEviction(const std::vector<fs::path>& given, Cleaner::Eviction eviction);

    std::shared_ptr<const Services> services_;
    Options options_;
    Tasks* tasks_ = nullptr;

    std::vector<ScanCategory> categories_;
    SelectionIndex selectionIndex_;
    std::int64_t safeAvailable_ = 0;
    mutable std::optional<AppStateSelection::Totals> selectedTotals_;
    mutable std::shared_ptr<const std::vector<ScanCategory>> distinct_;
    bool isScanning_ = false;
    // The parts of the running scan not yet ended (X-ray, categories), when it started, and
    // whether a build was running then.
    int scanParts_ = 0;
    SteadyClock::time_point scanStart_;
    bool scanSawBuild_ = false;
    std::optional<CleanResult> lastResult_;
    bool isCleaning_ = false;
    std::string cleanStatus_;
    std::int64_t freeBytes_ = 0;
    double usedFraction_ = 0;
    bool buildRunningWarning_ = false;
    std::shared_ptr<const DiskXRay> xray_;
    Updater* updater_ = nullptr;
    Uninstaller* uninstaller_ = nullptr;
    DiskActivityMonitor* activity_ = nullptr;
    std::int64_t lastScanSeconds_ = 0;
    std::int64_t iCloudPendingBytes_ = 0;
    QTimer* evictTimer_ = nullptr;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<HistoryStore> history_;
    Scanner scanner_;
    QTimer* timer_ = nullptr;
    std::string lastAutoRunText_;
    std::string scanStatus_;
    bool fullDiskAccess_ = false;
    std::vector<fs::path> externalVolumes_;
    bool isArchiving_ = false;
    bool evicting_ = false;
    std::optional<SteadyClock::time_point> lastLowDiskAlert_;

    bool autoCleaning_ = false;
    bool timersStopped_ = false;
};
