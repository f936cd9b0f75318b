/*
 * Drives the Uninstaller model through reload, prepare and uninstall and checks what moves, in
 * which order, and what is reported. The Removal fixture builds a small home in a temporary folder
 * and replaces the model's outside world (process list, quit request, Trash, open files) with
 * functions that read and write the fixture's fields; the LinuxHomeUninstall tests leave these to
 * the model. Reports and reload results arrive through the Qt event loop, so a test starts an
 * operation, lets waitFor run the loop and looks at the outcome afterwards. Flags and reports that
 * callbacks write to must outlive those callbacks.
 */
#include "uninstaller/Uninstaller.h"

#include "app/Tasks.h"

#include "platform/OsError.h"
#include "platform/SystemPaths.h"

#include "LinuxHome.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// QCoreApplication keeps references to argc and argv, so they are static and live as long as it
// does.
QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "uninstaller_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);  // one per process, never destroyed
    return *app;
}

// The real world of the model, with the application's task service.
Uninstaller::Environment withTasks(Tasks& tasks) {
    // holdChange captures `tasks` by reference, so the Tasks object must outlive the model that
    // gets this environment.
    Uninstaller::Environment env;
    env.run = tasks.runner(Tasks::Kind::read);
    env.holdChange = [&tasks] { return tasks.holdChange(); };
    return env;
}

// Runs the event loop until `done` holds or 60 s pass (a loaded machine may be slow).
bool waitFor(const std::function<bool()>& done) {
    qtApp();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The condition is asked before each round, so one that already holds returns at once without
    // running the loop. Callers that merely want the loop to run pass a counter: `++n > 20` gives
    // 20 rounds of at least 1 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void writeInfo(const fs::path& bundle, const std::string& id, const std::string& name) {
    testfs::writeText(bundle / "Contents/Info.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleIdentifier</key><string>" + id + "</string>"
                      "<key>CFBundleName</key><string>" + name + "</string></dict></plist>\n");
}

// What one `done` call reported; `calls` counts them.
struct Report {
    int calls = 0;
    bool success = false;
    std::string message;
    // The function captures `this`, so the Report has to stay alive and in place until the call
    // has arrived.
    Uninstaller::Done done() {
        return [this](bool ok, const std::string& text) {
            ++calls;
            success = ok;
            message = text;
        };
    }
};

// A fake machine: a home with an application bundle and two traces, a system root, and a
// scripted process list and Trash. Nothing here touches the real home or Trash.
struct Removal : ::testing::Test {
    // Members are built in this order: home and root need dir, the traces need home, and roots
    // needs root.
    testfs::TempDir dir{"uninst"};
    fs::path home = testfs::makeDir(dir / "home");
    fs::path root = testfs::makeDir(dir / "root");
    fs::path bundle = home / "Applications/Kalem.app";
    fs::path cache = home / "Library/Caches/com.example.kalem";
    fs::path support = home / "Library/Application Support/com.example.kalem";
    SystemPaths::ScopedOverride roots{root, std::nullopt};

    std::vector<RunningApps::Instance> running;
    int endsOnCheck = 0;  // 0: never ends
    int checks = 0;
    std::vector<RunningApps::Instance> terminated;
    std::vector<fs::path> moved;
    // Error number that the scripted Trash returns for a path; a path not listed here moves.
    std::map<fs::path, int> failures;
    std::vector<fs::path> held;      // paths some process holds open
    bool processTableRead = true;

    InstalledApp app;
    // The application's task service, as the model gets it there.
    Tasks tasks;

    void SetUp() override {
        qtApp();
        writeInfo(bundle, "com.example.kalem", "Kalem");
        testfs::writeFile(cache / "a", 10);
        testfs::writeFile(support / "b", 10);
        // The sizes are set by hand and have nothing to do with the 10-byte files, which lets the
        // tests expect exact sums: 1,000,000 + 500,000 + 300,000 bytes read as 1,8 MB.
        app = InstalledApp{.url = bundle, .name = "Kalem", .bundleID = "com.example.kalem", .appBytes = 1'000'000};
        app.leftovers = {Leftover{cache, 500'000, "Önbellek", false}, Leftover{support, 300'000, "Uygulama verisi", false}};
    }

    // The functions capture `this` and read the fields when called, so a test may still change
    // `running` or `held` afterwards. A test that needs something else replaces a single function
    // in the returned copy.
    Uninstaller::Environment environment() {
        Uninstaller::Environment env = withTasks(tasks);
        env.list = [this] { return std::vector<InstalledApp>{app}; };
        env.measure = [](InstalledApp&) {};
        env.instances = [this](const InstalledApp&) { return running; };
        env.terminate = [this](const RunningApps::Instance& i) {
            terminated.push_back(i);
            return true;
        };
        // Counts before it compares: with endsOnCheck = 3 the third check reports the end, and
        // with 0 the comparison cannot hold, since the count is already 1 at the first check.
        env.ended = [this](const RunningApps::Instance&) { return ++checks == endsOnCheck; };
        env.moveToTrash = [this](const fs::path& p) {
            const auto f = failures.find(p);
            if (f != failures.end()) return f->second;
            moved.push_back(p);
            return 0;
        };
        env.guard.emplace(home, std::vector<std::string>{}, dir.path() / "tmp");
        // An empty list means that nothing is held; nullopt means that the process table could not
        // be read. The model treats the two differently.
        env.inUse = [this](const std::vector<fs::path>& paths) -> std::optional<std::vector<fs::path>> {
            if (!processTableRead) return std::nullopt;
            std::vector<fs::path> out;
            for (const auto& p : paths)
                if (std::find(held.begin(), held.end(), p) != held.end()) out.push_back(p);
            return out;
        };
        env.home = home;
        env.checkInterval = 1ms;
        return env;
    }

    // Runs one removal to its end and checks the contract on the way: removing() holds as soon as
    // uninstall returns, done comes later from the event loop, and removing() is over afterwards.
    // The 20 extra rounds would catch a second report.
    Report run(Uninstaller& model, const std::vector<Leftover>& leftovers) {
        Report report;
        model.uninstall(app, leftovers, report.done());
        EXPECT_EQ(report.calls, 0) << "done must run later, not inside the call";
        EXPECT_TRUE(model.removing());
        EXPECT_TRUE(waitFor([&] { return report.calls > 0; }));
        // Exactly once: nothing else arrives afterwards.
        waitFor([n = 0]() mutable { return ++n > 20; });
        EXPECT_EQ(report.calls, 1);
        EXPECT_FALSE(model.removing());
        return report;
    }

    void loadApps(Uninstaller& model) {
        model.reload();
        ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
        ASSERT_EQ(model.apps().size(), 1u);
    }
};

}  // namespace

TEST_F(Removal, QuitWaitDecidesWhetherAnythingMoves) {
    struct Case {
        const char* name;
        std::vector<RunningApps::Instance> running;
        int endsOnCheck;
        bool success;
        int checksMade;
    };
    // The model asks whether the instance has ended until it has, or gives up after 26 checks and
    // fails. Without an instance it does not check at all.
    const Case cases[] = {
        {"no instance moves at once", {}, 0, true, 0},
        {"instance ends on check 3", {{4242, 77}}, 3, true, 3},
        {"instance never ends", {{4242, 77}}, 0, false, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        running = c.running;
        endsOnCheck = c.endsOnCheck;
        checks = 0;
        terminated.clear();
        moved.clear();
        Uninstaller model(environment());
        const Report report = run(model, app.leftovers);
        EXPECT_EQ(report.success, c.success);
        EXPECT_EQ(checks, c.checksMade);
        // The instance gets a single request to quit, even when 26 checks follow.
        EXPECT_EQ(terminated, c.running);
        if (c.success) {
            // The bundle goes first; the traces follow in the order they were passed.
            EXPECT_EQ(moved, (std::vector<fs::path>{bundle, cache, support}));
            EXPECT_EQ(report.message, "Kalem kaldırıldı · 1,8 MB Çöp Kutusu'na gitti");
        } else {
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(report.message, "Kalem kapanmadı. Önce uygulamayı kapat, sonra tekrar dene.");
            EXPECT_EQ(model.lastMessage(), std::nullopt);
        }
    }
}

TEST_F(Removal, BundleThatCannotMoveLeavesEverythingAsItWas) {
    failures[bundle] = EACCES;
    Uninstaller model(environment());
    loadApps(model);
    const Report report = run(model, app.leftovers);
    EXPECT_FALSE(report.success);
    EXPECT_EQ(report.message, "Kaldırılamadı: " + OsError::describe(EACCES));
    EXPECT_TRUE(moved.empty()) << "no trace may move while the application stays";
    EXPECT_EQ(model.apps().size(), 1u);
    EXPECT_EQ(model.lastMessage(), std::nullopt);
}

TEST_F(Removal, FreedSizeCountsOnlyTracesThatMoved) {
    // A trace that fails does not fail the removal: it stays, and its 500,000 bytes are left out,
    // so 1,000,000 + 300,000 gives 1,3 MB.
    failures[cache] = EIO;
    Uninstaller model(environment());
    const Report report = run(model, app.leftovers);
    EXPECT_TRUE(report.success);
    EXPECT_EQ(moved, (std::vector<fs::path>{bundle, support}));
    EXPECT_EQ(report.message, "Kalem kaldırıldı · 1,3 MB Çöp Kutusu'na gitti");

    // No traces chosen: the bundle alone, freed = its own size.
    moved.clear();
    failures.clear();
    const Report alone = run(model, {});
    EXPECT_EQ(moved, std::vector<fs::path>{bundle});
    EXPECT_EQ(alone.message, "Kalem kaldırıldı · 1 MB Çöp Kutusu'na gitti");
}

// Each trace is asked again once the application is gone: one that holds a repository now (at
// any depth) or that a process holds open (another instance, another version, a program
// sharing it) stays where it is, and without a readable process table every trace stays. The
// application itself still goes.
TEST_F(Removal, TraceARepositoryOrAProcessHoldsStays) {
    struct Case {
        const char* name;
        std::function<void(Removal&)> change;
        std::vector<fs::path> moved;
    };
    const Case cases[] = {
        {"nothing changed", [](Removal&) {}, {bundle, cache, support}},
        {"a repository in the folder", [](Removal& r) { testfs::makeDir(r.support / ".git"); }, {bundle, cache}},
        {"a repository deep below", [](Removal& r) { testfs::makeDir(r.support / "plugins/mine/src/.git"); },
         {bundle, cache}},
        {"held open by a process", [](Removal& r) { r.held = {r.cache}; }, {bundle, support}},
        {"no process table", [](Removal& r) { r.processTableRead = false; }, {bundle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may have left a .git folder in here, so the trace is rebuilt before the next one.
        fs::remove_all(support);
        testfs::writeFile(support / "b", 10);
        moved.clear();
        held.clear();
        processTableRead = true;
        c.change(*this);
        Uninstaller model(environment());
        const Report report = run(model, app.leftovers);
        EXPECT_TRUE(report.success);
        EXPECT_EQ(moved, c.moved);
    }
}

TEST_F(Removal, BundleWhoseFolderNowLeadsIntoTheSystemIsRefused) {
    // The folder that held the bundle is replaced by a link into the system's own folders.
    const fs::path systemApps = testfs::makeDir(root / "System/Applications");
    // The bundle's path stays the same as text, but now resolves to a place under the system root.
    // Judging the path by its spelling would let it pass.
    fs::rename(home / "Applications", systemApps / "Real");
    fs::create_directory_symlink(systemApps / "Real", home / "Applications");
    Uninstaller model(environment());
    const Report report = run(model, app.leftovers);
    EXPECT_FALSE(report.success);
    // The text has no reason after it and nothing reached the Trash function: the refusal comes
    // before the attempt to move.
    EXPECT_EQ(report.message, "Kaldırılamadı.");
    EXPECT_TRUE(moved.empty());
}

TEST_F(Removal, SuccessDropsThePathAndKeepsTheMessage) {
    Uninstaller model(environment());
    loadApps(model);
    int changes = 0;
    QObject::connect(&model, &Uninstaller::changed, [&] { ++changes; });
    const Report report = run(model, app.leftovers);
    EXPECT_TRUE(model.apps().empty());
    EXPECT_EQ(model.lastMessage(), report.message);
    EXPECT_GE(changes, 1);
}

// A removal is one of the application's changes: while another one runs (a clean) nothing is
// asked to quit and nothing moves; while the removal runs no other change may start.
TEST_F(Removal, RefusedBesideAnotherChangeAndHoldsTheChangeItself) {
    running = {{4242, 77}};
    endsOnCheck = 1;
    Uninstaller model(environment());
    {
        // The hold lasts as long as this pointer; the end of the block gives it back, which is
        // what lets the second removal start.
        const std::shared_ptr<void> clean = tasks.holdChange();
        ASSERT_TRUE(clean);
        Report refused;
        model.uninstall(app, app.leftovers, refused.done());
        // A refused call does not enter the removing state, yet done still comes, later and with
        // false.
        EXPECT_FALSE(model.removing());
        ASSERT_TRUE(waitFor([&] { return refused.calls == 1; }));
        EXPECT_FALSE(refused.success);
        EXPECT_TRUE(terminated.empty()) << "no application is asked to quit";
        EXPECT_TRUE(moved.empty());
    }
    Report report;
    model.uninstall(app, app.leftovers, report.done());
    // The removal takes the hold inside the call, before the event loop runs again, so there is no
    // gap for another change to start.
    EXPECT_TRUE(tasks.changeRunning());
    EXPECT_FALSE(tasks.holdChange()) << "no second change beside the removal";
    ASSERT_TRUE(waitFor([&] { return report.calls == 1; }));
    EXPECT_TRUE(report.success) << report.message;
    EXPECT_FALSE(tasks.changeRunning());
}

// A move that throws half-way ends the removal as a failure, reported once; the program goes on.
TEST_F(Removal, MoveThatThrowsEndsAsAFailure) {
    auto env = environment();
    env.moveToTrash = [](const fs::path&) -> int { throw std::runtime_error("disk kayboldu"); };
    Uninstaller model(env);
    const Report report = run(model, app.leftovers);
    EXPECT_FALSE(report.success);
    EXPECT_EQ(report.message, "Kaldırılamadı: disk kayboldu");
    // The hold is given back after an exception too; otherwise no further change could start.
    EXPECT_FALSE(tasks.changeRunning());
}

TEST_F(Removal, QuittingWaitsForARemovalUnderWay) {
    running = {{4242, 77}};
    // With an end on the second check the removal is still waiting when the quit callback is
    // registered.
    endsOnCheck = 2;
    Uninstaller model(environment());
    bool quitRan = false;
    Report report;
    model.uninstall(app, {}, report.done());
    model.afterRemovalsFinish([&] {
        quitRan = true;
        // The report comes before the waiting callbacks, so the caller knows the outcome when
        // quitting goes on.
        EXPECT_EQ(report.calls, 1) << "quitting may go on only once the move has ended";
    });
    EXPECT_FALSE(quitRan);
    ASSERT_TRUE(waitFor([&] { return quitRan; }));
    bool immediate = false;
    // With no removal under way the callback runs inside the call.
    model.afterRemovalsFinish([&] { immediate = true; });
    EXPECT_TRUE(immediate);
}

TEST_F(Removal, ModelDestroyedDuringAMoveDropsTheReport) {
    // These live outside the inner block because the blocked move still uses them after the model
    // is gone.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    auto env = environment();
    env.moveToTrash = [&](const fs::path&) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return release; });
        return 0;
    };
    Report report;
    {
        Uninstaller model(env);
        model.uninstall(app, {}, report.done());
        waitFor([n = 0]() mutable { return ++n > 20; });
    }
    {
        // This runs after the model's destructor; one that waited for the move would not get here,
        // since nothing else lets the move go on.
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    // A report that still arrived would come in these rounds and write to `report`, which is alive
    // to count it.
    waitFor([n = 0]() mutable { return ++n > 50; });
    EXPECT_EQ(report.calls, 0);
}

TEST_F(Removal, SandboxRunMovesEverythingIntoTheTrash) {
    const fs::path data = dir / "data";
    // With both variables set the model's own Trash lies in `data`, inside the temporary folder.
    testfs::ScopedEnv homeVar("HOME", home.string());
    testfs::ScopedEnv dataVar("XDG_DATA_HOME", data.string());
    auto env = environment();
    env.moveToTrash = nullptr;  // the real Trash of the fake home
    Uninstaller model(env);
    loadApps(model);
    const Report report = run(model, app.leftovers);
    ASSERT_TRUE(report.success) << report.message;
    for (const fs::path& p : {bundle, cache, support}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
        const std::string name = p.filename().string();
        EXPECT_TRUE(fs::exists(data / "Trash/files" / name)) << name;
        EXPECT_TRUE(fs::exists(data / "Trash/info" / (name + ".trashinfo"))) << name;
    }
    EXPECT_TRUE(model.apps().empty());
    EXPECT_EQ(model.lastMessage(), report.message);
}

namespace {

// A listing that blocks until the test releases it, one gate per reload pass.
struct Gates {
    std::mutex mutex;
    std::condition_variable cv;
    // Indexed by pass; a test sizes it before the first reload, one entry per pass it starts.
    std::vector<bool> open;
    int started = 0;

    std::vector<InstalledApp> wait(int pass, std::vector<InstalledApp> result) {
        std::unique_lock lock(mutex);
        // The wait gives up the mutex, so other passes can start and release() can open a gate
        // meanwhile.
        cv.wait(lock, [&] { return open[static_cast<std::size_t>(pass)]; });
        return result;
    }
    void release(int pass) {
        {
            std::lock_guard lock(mutex);
            open[static_cast<std::size_t>(pass)] = true;
        }
        // The passes wait on the same condition, so all are woken and those whose gate is still
        // shut go back to sleep.
        cv.notify_all();
    }
};

}  // namespace

TEST_F(Removal, OlderReloadEndingLastNeitherPublishesNorEndsLoading) {
    Gates gates;
    gates.open = {false, false, false};
    const auto named = [](const char* path) { return InstalledApp{.url = path, .name = path}; };
    auto env = environment();
    // One listing per pass, by start order. The third still holds Kalem, as a scan begun before
    // the removal would.
    std::vector<std::vector<InstalledApp>> results = {{named("/old")}, {named("/new"), app}, {named("/late"), app}};
    env.list = [&] {
        int pass = 0;
        {
            std::lock_guard lock(gates.mutex);
            pass = gates.started++;
        }
        return gates.wait(pass, results[static_cast<std::size_t>(pass)]);
    };
    Uninstaller model(env);
    EXPECT_FALSE(model.loaded());
    const auto started = [&](int n) {
        return waitFor([&] {
            std::lock_guard lock(gates.mutex);
            return gates.started == n;
        });
    };
    model.reload();
    // loaded() turns true with the call to reload, while the first listing is still blocked;
    // loading() tells whether a pass is under way.
    EXPECT_TRUE(model.loaded());
    // The second reload waits for the first listing to start, or the two could swap their pass
    // numbers.
    ASSERT_TRUE(started(1));
    model.reload();
    ASSERT_TRUE(started(2));
    // The newer pass ends first and alone ends loading; the older one arrives after it and is
    // dropped.
    gates.release(1);
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    ASSERT_EQ(model.apps().size(), 2u);
    gates.release(0);
    waitFor([n = 0]() mutable { return ++n > 50; });
    ASSERT_EQ(model.apps().size(), 2u) << "the older pass must not replace the newer list";
    // Listed first but now second: the list is ordered by total size, and Kalem's 1,8 MB come
    // before an entry without sizes.
    EXPECT_EQ(model.apps()[1].url, "/new");

    // A pass that started before a removal does not bring the removed application back.
    model.reload();
    EXPECT_TRUE(model.loading());
    const Report report = run(model, app.leftovers);
    ASSERT_TRUE(report.success);
    gates.release(2);
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    // The pass delivered two applications; the one removed meanwhile is taken out before the list
    // is published.
    ASSERT_EQ(model.apps().size(), 1u);
    EXPECT_EQ(model.apps()[0].url, "/late");
}

TEST_F(Removal, ReloadMeasuresAndSortsByTotalSize) {
    testfs::ScopedEnv homeVar("HOME", home.string());
    const fs::path apps = testfs::makeDir(root / "Applications");
    writeInfo(apps / "Small.app", "com.example.small", "Small");
    writeInfo(apps / "System.app", "com.apple.system", "System");
    // 1 MiB puts Big first. Kalem has its Info.plist and two small traces, Small an Info.plist
    // alone, so the totals differ.
    testfs::writeFile(apps / "Big.app/Contents/bin", 1 << 20);
    writeInfo(apps / "Big.app", "com.example.big", "Big");
    RunningApps::ScopedOverride none({});
    auto env = environment();
    env.list = nullptr;
    env.measure = nullptr;
    Uninstaller model(env);
    model.reload();
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    std::vector<std::string> names;
    for (const auto& a : model.apps()) names.push_back(a.name);
    // System.app is left out of the list because of its com.apple identifier, although it lies
    // beside the others.
    EXPECT_EQ(names, (std::vector<std::string>{"Big", "Kalem", "Small"}));
    const auto& kalem = model.apps()[1];
    EXPECT_EQ(kalem.leftovers.size(), 2u);
    EXPECT_GT(kalem.appBytes, 0);
    EXPECT_TRUE(kalem.lastUsed) << "the traces' dates give a last use";
}

TEST_F(Removal, PrepareRefusesSystemAppsAndMeasuresOthers) {
    testfs::ScopedEnv homeVar("HOME", home.string());
    RunningApps::ScopedOverride none({});
    // Two ways to be a system application: the identifier com.apple.x, and a place under
    // System/Applications with an ordinary identifier.
    writeInfo(home / "Apple.app", "com.apple.x", "Apple");
    const fs::path systemApp = root / "System/Applications/Sys.app";
    writeInfo(systemApp, "com.example.sys", "Sys");
    testfs::makeDir(home / "Plain.app");
    auto env = environment();
    env.measure = nullptr;
    Uninstaller model(env);

    const auto prepare = [&](const fs::path& p) {
        // The outer optional tells whether the callback has run, the inner one what it answered;
        // value_or joins both into one result.
        std::optional<std::optional<InstalledApp>> out;
        model.prepare(p, [&](std::optional<InstalledApp> a) { out = std::move(a); });
        EXPECT_FALSE(out) << "the callback runs later";
        EXPECT_TRUE(waitFor([&] { return out.has_value(); }));
        return out.value_or(std::nullopt);
    };

    EXPECT_EQ(prepare(home / "Plain.app"), std::nullopt);
    EXPECT_EQ(model.lastMessage(), std::nullopt) << "a folder that is no bundle is ignored silently";
    for (const fs::path& p : {home / "Apple.app", systemApp}) {
        EXPECT_EQ(prepare(p), std::nullopt) << p;
        EXPECT_EQ(model.lastMessage(), "Bu bir sistem uygulaması — Quillon ona dokunmaz.") << p;
    }

    testfs::setAgeDays(cache, 40);
    testfs::setAgeDays(support, 50);
    const auto prepared = prepare(bundle);
    ASSERT_TRUE(prepared);
    EXPECT_GT(prepared->appBytes, 0);
    EXPECT_EQ(prepared->leftovers.size(), 2u);
    EXPECT_EQ(prepared->daysUnused(), 40) << "the newest trace dates the last use";
    // Preparing hands the application to the callback and does not add it to the list.
    EXPECT_TRUE(model.apps().empty());
}

// The uninstaller on a Linux developer's home (see LinuxHome.h), with nothing scripted: the
// AppImage is listed with its desktop entry, icon and configuration, and goes with them to the
// freedesktop Trash of that home.
TEST(LinuxHomeUninstall, TheAppImageGoesWithItsTracesToTheFreedesktopTrash) {
    qtApp();
    LinuxHome h;
    const LinuxHome::AsProcessHome asHome(h.home);
    Tasks tasks;
    Uninstaller model(withTasks(tasks));
    model.reload();
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    ASSERT_EQ(model.apps().size(), 1u);
    // A copy, since the removal takes the entry out of apps() and a reference would dangle.
    const InstalledApp app = model.apps().front();
    EXPECT_EQ(app.url, h.appImage);
    EXPECT_EQ(app.name, "Tool");
    EXPECT_EQ(app.appBytes, testfs::allocated(h.appImage));
    std::vector<fs::path> traces;
    for (const auto& l : app.leftovers) traces.push_back(l.url);
    std::sort(traces.begin(), traces.end());
    EXPECT_EQ(traces, (std::vector<fs::path>{h.toolConfig, h.desktopEntry, h.icon}));
    EXPECT_FALSE(model.isRunning(app));

    bool finished = false;
    bool success = false;
    model.uninstall(app, app.leftovers, [&](bool ok, const std::string&) {
        finished = true;
        success = ok;
    });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(success);
    const fs::path trash = h.home / ".local/share/Trash";
    for (const fs::path& gone : {h.appImage, h.toolConfig, h.desktopEntry, h.icon}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
        const std::string name = gone.filename().string();
        EXPECT_TRUE(fs::exists(trash / "files" / name)) << name;
        EXPECT_TRUE(fs::exists(trash / "info" / (name + ".trashinfo"))) << name;
    }
    EXPECT_TRUE(model.apps().empty());
}

// While a process runs the AppImage (it names it in APPIMAGE, as the AppImage runtime does),
// the sheet says so and the removal asks that process to quit first.
TEST(LinuxHomeUninstall, AProcessRunningTheAppImageIsSeen) {
    LinuxHome h;
    const LinuxHome::AsProcessHome asHome(h.home);
    InstalledApp app{.url = h.appImage, .name = "Tool", .bundleID = "tool", .kind = InstalledApp::Kind::userApplication};
    Tasks tasks;
    Uninstaller model(withTasks(tasks));
    // The check before the process starts shows that the process, not something else on the
    // machine, changes the answer.
    EXPECT_FALSE(model.isRunning(app));
    const ChildProcess running("/bin/sleep", {.environment = {"APPIMAGE=" + h.appImage.string()}});
    EXPECT_TRUE(model.isRunning(app));
}

// A trace another process holds open (a second browser with the same profile folder) stays
// where it is when the application goes; the real process table decides.
TEST(LinuxHomeUninstall, ATraceARunningProcessHoldsStays) {
    qtApp();
    LinuxHome h;
    const LinuxHome::AsProcessHome asHome(h.home);
    // Started before the reload and kept in scope through the removal, so the file is open at the
    // moment the model asks.
    const ChildProcess holder("/bin/sleep", {.holdOpen = h.toolConfig / "settings.json"});
    ASSERT_GT(holder.pid(), 0);
    Tasks tasks;
    Uninstaller model(withTasks(tasks));
    model.reload();
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    ASSERT_EQ(model.apps().size(), 1u);
    const InstalledApp app = model.apps().front();
    // The held trace is still listed; it is held back at the removal, not in the listing.
    ASSERT_EQ(app.leftovers.size(), 3u);
    bool finished = false;
    bool success = false;
    model.uninstall(app, app.leftovers, [&](bool ok, const std::string&) {
        finished = true;
        success = ok;
    });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    // A trace that stays does not make the removal a failure.
    EXPECT_TRUE(success);
    EXPECT_FALSE(fs::exists(h.appImage));
    EXPECT_FALSE(fs::exists(h.desktopEntry));
    EXPECT_TRUE(fs::exists(h.toolConfig / "settings.json")) << "a process holds it";
}
