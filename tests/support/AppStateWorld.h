// A scripted world for the application model: clocks, disk figures, volumes, scan, X-ray,
// cleaner, archives and eviction are fakes that record what they were given; the stored
// values live in a file of a fresh folder. Tasks run on real threads that the world joins
// when it ends, so a test can hold a task at a gate and still finish cleanly.
//
// The fakes run on task threads: every field they touch is guarded by `mutex`; a test reads
// them through `locked()` or after the model's operation has finished.
#pragma once

#include "app/AppState.h"

#include "QtTestApp.h"
#include "TestFs.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace appstate_test {

using namespace std::chrono_literals;

// Runs the main event loop until `done` holds or the limit passed (long: a loaded machine may
// hold a task's thread back for seconds); true when it held.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60'000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Lets the event loop turn for a while (timers, queued results).
inline void spin(std::chrono::milliseconds span) {
    waitFor([] { return false; }, span);
}

// A door a fake waits at until the test opens it.
class Gate {
public:
    void close() {
        std::lock_guard lock(m_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void pass() {
        std::unique_lock lock(m_);
        ++waiting_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    // True once somebody waits at the closed gate.
    bool someoneWaiting() {
        std::lock_guard lock(m_);
        return waiting_ > 0;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
    int waiting_ = 0;
};

inline ScanItem item(std::string title, std::int64_t bytes, Safety safety = Safety::safe, bool selected = true,
                     bool locked = false, CleanVia via = CleanVia::paths(), std::vector<fs::path> paths = {}) {
    ScanItem i;
    i.title = std::move(title);
    i.bytes = bytes;
    i.safety = safety;
    i.selected = selected;
    i.locked = locked;
    i.cleanVia = std::move(via);
    i.paths = std::move(paths);
    return i;
}

inline ScanCategory category(CategoryKey key, std::string name, std::vector<ScanItem> items) {
    ScanCategory c;
    c.key = key;
    c.name = std::move(name);
    c.items = std::move(items);
    return c;
}

struct World {
    testfs::TempDir dir{"appstate"};
    fs::path home = dir / "home";
    fs::path defaultsFile = dir / "defaults.json";

    std::mutex mutex;
    std::vector<std::string> log;  // readings made by the model, in order
    AppState::WallClock::time_point now = AppState::WallClock::time_point(1'800'000'000s);
    AppState::SteadyClock::time_point steady = AppState::SteadyClock::time_point(1'000'000s);
    std::optional<std::int64_t> free = 200'000'000'000;
    std::deque<std::optional<std::int64_t>> freeScript;  // readings taken before `free`
    std::int64_t total = 1'000'000'000'000;
    std::vector<fs::path> volumes;
    std::vector<std::pair<std::string, std::string>> posted;
    bool buildRunning = false;
    std::vector<std::thread::id> probeThreads;
    std::vector<ScanCategory> scanResult;
    std::vector<std::string> progress;  // texts the fake scan reports
    std::function<void()> scanStarted;  // called on the task's thread as each scan begins
    DiskXRay xrayResult;
    int scans = 0;
    int xrays = 0;
    int samples = 0;
    Gate scanGate;
    Gate xrayGate;
    Gate cleanGate;
    std::vector<std::vector<ScanCategory>> cleaned;  // what each clean was given
    std::vector<std::pair<bool, bool>> cleanFlags;
    CleanResult cleanResult;
    std::vector<std::vector<ScanCategory>> archived;
    std::vector<fs::path> archiveVolumes;
    CleanResult archiveResult;
    std::vector<fs::path> iCloudMoved;
    std::optional<fs::path> iCloudRoot;
    std::vector<std::vector<fs::path>> evictions;  // what each eviction pass was given
    Gate evictGate;
    std::function<Cleaner::Eviction(const std::vector<fs::path>&)> evict;
    int invalidations = 0;
    int presented = 0;
    int appearance = 0;
    std::optional<Updater::Options> updater;

    std::mutex threadsMutex;
    std::vector<std::thread> threads;

    World() {
        QtTestApp::ensure();
        fs::create_directories(home);
    }

    ~World() { joinTasks(); }

    void joinTasks() {
        for (;;) {
            std::vector<std::thread> batch;
            {
                std::lock_guard lock(threadsMutex);
                batch.swap(threads);
            }
            if (batch.empty()) return;
            for (auto& t : batch) t.join();
        }
    }

    template <class F>
    auto locked(F f) {
        std::lock_guard lock(mutex);
        return f();
    }

    Defaults defaults() const { return Defaults(defaultsFile); }

    void note(const std::string& what) {
        std::lock_guard lock(mutex);
        log.push_back(what);
    }

    std::optional<std::int64_t> readFree() {
        std::lock_guard lock(mutex);
        log.push_back("free");
        if (!freeScript.empty()) {
            auto v = freeScript.front();
            freeScript.pop_front();
            return v;
        }
        return free;
    }

    AppState::Services services() {
        AppState::Services s;
        s.now = [this] { return locked([&] { return now; }); };
        s.steadyNow = [this] { return locked([&] { return steady; }); };
        s.freeBytes = [this] { return readFree(); };
        s.totalBytes = [this] {
            note("total");
            return locked([&] { return total; });
        };
        s.externalVolumes = [this] {
            note("volumes");
            return locked([&] { return volumes; });
        };
        s.volumeName = [](const fs::path& v) { return v.filename().string(); };
        s.hasFullDiskAccess = [this] {
            note("access");
            return true;
        };
        s.notify = [this](const std::string& title, const std::string& body) {
            locked([&] {
                posted.emplace_back(title, body);
                return 0;
            });
        };
        s.isBuildRunning = [this] {
            std::lock_guard lock(mutex);
            probeThreads.push_back(std::this_thread::get_id());
            return buildRunning;
        };
        s.scanAll = [this](const Scanner&, const ScanConfig&, const ProgressCallback& report) {
            std::vector<std::string> texts;
            std::function<void()> started;
            {
                std::lock_guard lock(mutex);
                ++scans;
                texts = progress;
                started = scanStarted;
            }
            if (started) started();
            if (report)
                for (const auto& t : texts) report(t);
            scanGate.pass();
            return locked([&] { return scanResult; });
        };
        s.diskXRay = [this](const Scanner&) {
            locked([&] { return ++xrays; });
            xrayGate.pass();
            return locked([&] { return xrayResult; });
        };
        s.clean = [this](const std::vector<ScanCategory>& c, bool permanent, bool emptyTrash) {
            cleanGate.pass();
            std::lock_guard lock(mutex);
            cleaned.push_back(c);
            cleanFlags.emplace_back(permanent, emptyTrash);
            return cleanResult;
        };
        s.archiveToExternal = [this](const std::vector<ScanCategory>& c, const fs::path& v) {
            cleanGate.pass();
            std::lock_guard lock(mutex);
            archived.push_back(c);
            archiveVolumes.push_back(v);
            return archiveResult;
        };
        s.archiveToICloud = [this](const std::vector<ScanCategory>& c) {
            cleanGate.pass();
            std::lock_guard lock(mutex);
            archived.push_back(c);
            return std::make_pair(archiveResult, iCloudMoved);
        };
        s.evictUploaded = [this](const std::vector<fs::path>& urls) {
            evictGate.pass();
            std::function<Cleaner::Eviction(const std::vector<fs::path>&)> f;
            {
                std::lock_guard lock(mutex);
                evictions.push_back(urls);
                f = evict;
            }
            if (f) return f(urls);
            return Cleaner::Eviction{urls, 0};
        };
        s.iCloudDriveRoot = [this] { return locked([&] { return iCloudRoot; }); };
        s.invalidateIndex = [this] { locked([&] { return ++invalidations; }); };
        s.run = [this](AppState::Task task) {
            std::lock_guard lock(threadsMutex);
            threads.emplace_back(std::move(task));
        };
        s.presentWelcome = [this](AppState&) { ++presented; };
        s.applyAppearance = [this] {
            note("appearance");
            ++appearance;
        };
        s.defaults = defaults();
        s.home = home;
        s.updater = updater;
        s.uninstaller.instances = [](const InstalledApp&) { return std::vector<RunningApps::Instance>{{4242, 1}}; };
        s.uninstaller.terminate = [](const RunningApps::Instance&) { return true; };
        s.uninstaller.ended = [](const RunningApps::Instance&) { return false; };
        s.uninstaller.moveToTrash = [](const fs::path&) { return 0; };
        s.uninstaller.list = [] { return std::vector<InstalledApp>{}; };
        s.uninstaller.checkInterval = 30ms;
        s.uninstaller.checks = 5;
        s.activity.sample = [this] {
            note("sample");
            locked([&] { return ++samples; });
            return std::vector<DiskActivityMonitor::Sample>{};
        };
        s.activity.freeBytes = [] { return std::optional<std::int64_t>(200'000'000'000); };
        s.activity.now = [] { return DiskActivityMonitor::Clock::time_point(1'000'000s); };
        return s;
    }

    // An active model whose timers stay quiet for the length of a test.
    static AppState::Options quietTimers() {
        AppState::Options o;
        o.timings = {std::chrono::hours(1), std::chrono::hours(1), std::chrono::hours(1),
                     std::chrono::hours(1), std::chrono::hours(1)};
        return o;
    }

    static AppState::Options passive() {
        AppState::Options o;
        o.passive = true;
        return o;
    }
};

}  // namespace appstate_test
