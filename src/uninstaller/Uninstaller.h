// The model behind the uninstaller screen: the inventory of installed applications with their
// sizes, traces and last use; a dropped bundle turned into a measured application; and the
// removal of an application with the traces the user kept, to the Trash.
//
// Threading: a main-thread QObject; `apps`, `loading`, `lastMessage` and `loaded` change on
// the main thread only, each change followed by one `changed()`. Work runs through the
// application's task service (`Environment::run`), holding copies only, and comes back on the
// main thread with this model as context, so a destroyed model simply drops late results; a
// pass or a move that throws ends as a failure. Every callback runs later on the main thread,
// never inside the call.
//
// Reloads may overlap: each pass carries a generation, and only the newest pass publishes and
// lowers `loading`, so an older, slower pass never replaces a newer list. An application
// removed while the newest pass runs is dropped from that pass's list before it publishes.
//
// Removal: running instances (pid and start time) are asked to quit, then checked every
// 200 ms, at most 25 times, on a QTimer. The bundle moves to the Trash first, on a worker
// thread, after its path (parent chain resolved) is tested again for protection; the traces
// move only once the bundle did, each one judged again by the protection rules and exactly
// the judged path moved; a trace a running process holds (a descriptor, working folder or
// mapping at or below it) stays, and without a readable process table every trace stays. The
// freed size counts only what moved. A removal is one of the
// application's changes: it holds the change (`Environment::holdChange`) from its start to its
// end and is refused while another change runs. `removing()` tells quitting code that a
// removal is under way; `afterRemovalsFinish` runs once none is.
#pragma once

#include "engine/RunningApps.h"
#include "engine/SafetyGuard.h"
#include "platform/ByteFormat.h"
#include "uninstaller/InstalledApp.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Uninstaller : public QObject {
    Q_OBJECT

public:
    using Translate = std::function<std::string(const std::string&)>;
    using Done = std::function<void(bool success, const std::string& message)>;
    using Prepared = std::function<void(std::optional<InstalledApp>)>;
    using Finish = std::function<void()>;
    using Failed = std::function<void(const std::string& error)>;
    // The application's task service (Tasks::start): `work` runs on a thread of its own and
    // returns a step for the main thread; then `succeeded` runs there, or `failed` with the
    // text of what the work threw; none of them once `context` is gone.
    using Run = std::function<void(std::function<Finish()> work, QObject* context, Finish succeeded, Failed failed)>;

    // Each part left empty takes the real one: AppInventory::list(), the full measurement of
    // one application (size, traces, a guessed last use; the trace rules read once per pass),
    // AppInventory::instances, ProcessSignal, the platform Trash of `home`,
    // AppInventory::isProtected, the cleaner's guard from the stored settings (built at each
    // removal), OpenFiles on /proc, the Turkish texts, $HOME, 200 ms and 25 checks.
    struct Environment {
        std::function<std::vector<InstalledApp>()> list;
        std::function<void(InstalledApp&)> measure;
        std::function<std::vector<RunningApps::Instance>(const InstalledApp&)> instances;
        std::function<bool(const RunningApps::Instance&)> terminate;
        std::function<bool(const RunningApps::Instance&)> ended;
        // Moves one path to the Trash; 0 or the errno. Runs on a worker thread.
        std::function<int(const std::filesystem::path&)> moveToTrash;
        std::function<bool(const std::filesystem::path&, const std::string& bundleID)> isProtected;
        std::optional<SafetyGuard> guard;
        // The paths among those given that a process uses; no value when the process table
        // cannot be read. Runs on a worker thread.
        std::function<std::optional<std::vector<std::filesystem::path>>(const std::vector<std::filesystem::path>&)> inUse;
        Translate translate;
        Language language = Language::turkish;
        std::optional<std::filesystem::path> home;
        std::chrono::milliseconds checkInterval{200};
        int checks = 25;
        // Required: how work leaves the main thread.
        Run run;
        // The application's one change, held while a removal runs; empty: the removal is
        // refused. Left empty itself: every removal may run.
        std::function<std::shared_ptr<void>()> holdChange;
    };

    explicit Uninstaller(QObject* parent = nullptr);
    explicit Uninstaller(Environment environment, QObject* parent = nullptr);
    ~Uninstaller() override;

    const std::vector<InstalledApp>& apps() const { return apps_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& lastMessage() const { return lastMessage_; }
    bool loaded() const { return loaded_; }

    // Starts a background pass over the installed applications and returns at once.
    void reload();
    // Reads and measures a dropped bundle; `callback` gets the application, or nothing for a
    // bundle that is not an application or is protected (then `lastMessage` says so).
    void prepare(const std::filesystem::path& path, Prepared callback);
    // Quits the application's instances, then moves it and `leftovers` to the Trash; `done`
    // runs exactly once, later, on the main thread. While another change of the application
    // runs nothing is done and `done` reports the failure.
    void uninstall(const InstalledApp& app, const std::vector<Leftover>& leftovers, Done done);

    // Whether the application runs now (the sheet's note).
    bool isRunning(const InstalledApp& app) const;

    // True from an uninstall call until its `done` has run.
    bool removing() const { return removals_ > 0; }
    // Runs `fn` on the main thread once no removal is under way (at once when none is).
    void afterRemovalsFinish(std::function<void()> fn);

signals:
    void changed();
    // An application moved to the Trash (before its `done` runs).
    void removed();

private:
    struct Removal;

    std::string look(const std::string& text) const;
    void publish(std::uint64_t generation, std::vector<InstalledApp> apps);
    void waitForQuit(std::shared_ptr<Removal> removal);
    void move(std::shared_ptr<Removal> removal);
    void finish(std::shared_ptr<Removal> removal, bool success, const std::string& message);
    bool protectedNow(const std::filesystem::path& url, const std::string& bundleID) const;

    Environment env_;
    std::filesystem::path home_;
    std::vector<InstalledApp> apps_;
    bool loading_ = false;
    std::optional<std::string> lastMessage_;
    bool loaded_ = false;

    std::uint64_t generation_ = 0;
    std::set<std::string> removedDuringPass_;
    int removals_ = 0;
    std::vector<std::function<void()>> afterRemovals_;
};
