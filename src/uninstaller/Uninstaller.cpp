/*
 * Keeps the measured application list and carries out removals, with slow work handed to the task
 * service and the model's state changed in completions. A reload lists, measures and sorts in a
 * task, then publishes only if no newer pass has started. A removal goes through `uninstall`,
 * `waitForQuit`, `move` and `finish`, carrying its state in one shared `Removal`. Tasks work on
 * copies of the hooks and on shared results instead of reading members. The `removals_` count
 * spans each removal, and callers that need quiet queue behind it.
 */
#include "uninstaller/Uninstaller.h"

#include "engine/Parallel.h"
#include "engine/Scanner.h"
#include "platform/OpenFiles.h"
#include "platform/OsError.h"
#include "platform/Paths.h"
#include "platform/ProcessSignal.h"
#include "platform/Saturating.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"
#include "uninstaller/AppInventory.h"
#include "uninstaller/UninstallPresenter.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

// One removal under way, held by shared pointer because timers, the task and its completions each
// need it after `uninstall` has returned. Several can exist at once, each with its own processes
// and countdown.
struct Uninstaller::Removal {
    InstalledApp app;
    std::vector<Leftover> leftovers;
    Done done;
    std::vector<RunningApps::Instance> instances;
    int checksLeft = 0;
    std::shared_ptr<void> change;  // released on the main thread when the removal ends
};

namespace {

constexpr const char* kProtectedText = "Bu bir sistem uygulaması — Quillon ona dokunmaz.";
constexpr const char* kStillRunningText = "%@ kapanmadı. Önce uygulamayı kapat, sonra tekrar dene.";
constexpr const char* kFailedText = "Kaldırılamadı.";
constexpr const char* kFailedPrefix = "Kaldırılamadı: ";
// Filled in order: the application's name, then the size freed. A translation has to keep that
// order.
constexpr const char* kRemovedText = "%@ kaldırıldı · %@ Çöp Kutusu'na gitti";

// The full measurement of one listed or dropped application: bundle size, traces, and a
// guessed last use where none is known (it sees the traces just found).
void measureApp(InstalledApp& app, const AppInventory::TraceRules& rules) {
    const Scanner scanner{SystemPaths::userHome()};
    app.appBytes = Scanner::dirSize(app.url);
    app.leftovers = AppInventory::leftovers(app, scanner, rules);
    if (!app.lastUsed) app.lastUsed = AppInventory::guessLastUsed(app);
}

// How one pass measures: the environment's measure, else the full measurement with the trace
// rules read once for the whole pass.
std::function<void(InstalledApp&)> passMeasure(const std::function<void(InstalledApp&)>& measure) {
    if (measure) return measure;
    // Shared and const, so the parallel measurements read one set of rules without copying it.
    // Callers invoke this inside their task, which keeps reading the rules out of the main thread.
    auto rules = std::make_shared<const AppInventory::TraceRules>(AppInventory::TraceRules::standard());
    return [rules](InstalledApp& app) { measureApp(app, *rules); };
}

// The parent chain resolved, the last component as given: what a rename would really move.
fs::path withResolvedParent(const fs::path& p) {
    // The last component stays unresolved because a rename moves a link itself, not its target.
    // With `/a/link` pointing to `/opt`, `/a/link/Foo.app` becomes `/opt/Foo.app`, even if
    // `Foo.app` is a link too.
    const fs::path standard = Paths::standardize(p);
    if (!standard.has_parent_path() || standard == standard.root_path()) return standard;
    return Paths::resolveExistingPrefix(standard.parent_path()) / standard.filename();
}

}  // namespace

// The task service is the one hook that must be given; the other hooks filled in here fall back to
// the real system, which lets a caller replace them one at a time. `home_` has to be set before
// the Trash default, which copies it so that the task need not touch the model.
Uninstaller::Uninstaller(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {
    if (!env_.run) throw std::invalid_argument("Uninstaller: no task service");
    home_ = env_.home ? Paths::standardize(*env_.home) : SystemPaths::userHome();
    if (!env_.list) env_.list = [] { return AppInventory::list(); };
    if (!env_.instances) env_.instances = AppInventory::instances;
    if (!env_.terminate)
        env_.terminate = [](const RunningApps::Instance& i) { return ProcessSignal::terminate(i.pid, i.start); };
    if (!env_.ended) env_.ended = [](const RunningApps::Instance& i) { return RunningApps::ended(i); };
    if (!env_.moveToTrash) {
        const fs::path home = home_;
        env_.moveToTrash = [home](const fs::path& p) { return Trash::moveToTrash(p, home); };
    }
    if (!env_.isProtected) env_.isProtected = AppInventory::isProtected;
    if (!env_.inUse)
        env_.inUse = [](const std::vector<fs::path>& paths) { return OpenFiles::inUse(paths, SystemPaths::system("/proc")); };
}

Uninstaller::Uninstaller(QObject* parent) : Uninstaller(Environment{}, parent) {}

Uninstaller::~Uninstaller() = default;

std::string Uninstaller::look(const std::string& text) const { return env_.translate ? env_.translate(text) : text; }

void Uninstaller::reload() {
    loading_ = true;
    loaded_ = true;
    const std::uint64_t generation = ++generation_;
    // Removals finished before this point are already gone from disk, so the new listing cannot
    // contain them. Only those finishing from here on need remembering, since the pass may have
    // listed them earlier.
    removedDuringPass_.clear();
    emit changed();

    env_.run(
        [this, generation, list = env_.list, measure = env_.measure]() -> Finish {
            std::vector<InstalledApp> apps = list();
            const auto measureOne = passMeasure(measure);
            // hardware_concurrency may return 0, which the outer max turns into 1; 16 cores are
            // capped at 8 threads.
            const std::size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
            // Each item touches only its own element of `apps`.
            Parallel::forEach(apps.size(), threads, [&](std::size_t i) { measureOne(apps[i]); });
            AppInventory::sortBySize(apps);
            // Runs on the main thread, only while the model lives.
            return [this, generation, apps = std::move(apps)]() mutable { publish(generation, std::move(apps)); };
        },
        this, {},
        // A failed pass keeps the list shown.
        [this, generation](const std::string&) { publish(generation, apps_); });
}

// Ends a pass, successful or failed. An outdated pass returns without clearing `loading_`, which
// still belongs to the newer one.
void Uninstaller::publish(std::uint64_t generation, std::vector<InstalledApp> apps) {
    if (generation != generation_) return;  // a newer pass runs; it alone publishes
    // An application listed by the pass and then moved to the Trash while others were being
    // measured would otherwise reappear.
    std::erase_if(apps, [&](const InstalledApp& a) { return removedDuringPass_.count(a.id()) > 0; });
    apps_ = std::move(apps);
    loading_ = false;
    emit changed();
}

// Judges the path as given and with its parent links resolved, so a protected place reached
// through a linked folder is recognised as well.
bool Uninstaller::protectedNow(const fs::path& url, const std::string& bundleID) const {
    return env_.isProtected(url, bundleID) || env_.isProtected(withResolvedParent(url), bundleID);
}

// Recognises the path at once but measures it in a task. The callback gets nothing when the path
// is no application, is protected or fails to measure; only the protected case also sets a
// message.
void Uninstaller::prepare(const fs::path& path, Prepared callback) {
    std::optional<InstalledApp> app = AppInventory::load(path);
    if (app && protectedNow(app->url, app->bundleID)) {
        lastMessage_ = look(kProtectedText);
        emit changed();
        app.reset();
    }
    if (!app) {
        // Deferred to the event loop so that the callback does not run inside `prepare`; with
        // `this` as context it is dropped if the model is destroyed first.
        QTimer::singleShot(0, this, [callback = std::move(callback)] { callback(std::nullopt); });
        return;
    }
    auto measured = std::make_shared<InstalledApp>(std::move(*app));
    env_.run(
        [measured, measure = env_.measure]() -> Finish {
            passMeasure(measure)(*measured);
            return {};
        },
        this, [measured, callback] { callback(std::move(*measured)); },
        [callback](const std::string&) { callback(std::nullopt); });
}

void Uninstaller::uninstall(const InstalledApp& app, const std::vector<Leftover>& leftovers, Done done) {
    // Without a hook a dummy pointer stands in, so null can only mean that the hook declined the
    // change.
    std::shared_ptr<void> change = env_.holdChange ? env_.holdChange() : std::make_shared<char>(0);
    if (!change) {
        // This path reports directly instead of through `finish`, because `removals_` has not been
        // raised and must not be lowered.
        QTimer::singleShot(0, this, [this, done = std::move(done)] {
            if (done) done(false, look(kFailedText));
        });
        return;
    }
    ++removals_;
    auto removal = std::make_shared<Removal>();
    removal->change = std::move(change);
    removal->app = app;
    removal->leftovers = leftovers;
    removal->done = std::move(done);
    // Only the instances running now are waited for; one started later is not seen.
    removal->instances = env_.instances(app);
    // The result of asking is ignored; whether the processes have really ended is decided by the
    // checks that follow.
    for (const auto& instance : removal->instances) env_.terminate(instance);
    removal->checksLeft = env_.checks;
    QTimer::singleShot(0, this, [this, removal] { waitForQuit(removal); });
}

void Uninstaller::waitForQuit(std::shared_ptr<Removal> removal) {
    // True for an empty list, so an application that is not running moves on at the first check.
    const bool allEnded = std::all_of(removal->instances.begin(), removal->instances.end(),
                                      [&](const RunningApps::Instance& i) { return env_.ended(i); });
    if (allEnded) {
        move(std::move(removal));
    } else if (removal->checksLeft <= 0) {
        // Built before the call because `removal` is moved into an argument there, and the order
        // in which arguments are evaluated is not fixed.
        const std::string text = UninstallPresenter::fill(look(kStillRunningText), {removal->app.name});
        finish(std::move(removal), false, text);
    } else {
        // The first look is not counted: with 3 checks there are up to 4 looks and 3 intervals
        // before giving up, and then nothing has been moved.
        --removal->checksLeft;
        QTimer::singleShot(env_.checkInterval, this, [this, removal] { waitForQuit(removal); });
    }
}

// Moves the bundle, then its traces, in a task. `outcome` is written there and read by the
// completion, which alone updates the list.
void Uninstaller::move(std::shared_ptr<Removal> removal) {
    struct Outcome {
        bool refused = false;
        int error = 0;
        std::int64_t freed = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    env_.run(
        [removal, outcome, moveToTrash = env_.moveToTrash, isProtected = env_.isProtected, givenGuard = env_.guard,
         inUse = env_.inUse, home = home_]() -> Finish {
            const InstalledApp& app = removal->app;
            // Tested again just before moving: the folder holding the bundle may have been
            // replaced by a link into a protected place since the bundle was listed.
            const fs::path bundle = withResolvedParent(app.url);
            if (isProtected(app.url, app.bundleID) || isProtected(bundle, app.bundleID)) {
                // The assignment is intended: 0 means moved, while any other value is kept for the
                // message and leaves the traces alone.
                outcome->refused = true;
            } else if ((outcome->error = moveToTrash(bundle)) == 0) {
                // The traces follow only an application that is really gone, each judged again
                // by the cleaner's rules as they stand now, and none that a process still holds
                // (another instance or version, a program sharing it); without the process
                // table none goes.
                outcome->freed = app.appBytes;
                const SafetyGuard guard = givenGuard ? *givenGuard : AppInventory::standardGuard(home);
                std::vector<std::pair<fs::path, std::int64_t>> allowed;
                for (const auto& trace : removal->leftovers) {
                    fs::path judged;
                    // `refusal` fills in `judged`, and that path, not the listed one, is what gets
                    // checked for use and moved.
                    if (!AppInventory::refusal(trace.url, guard, judged)) allowed.emplace_back(judged, trace.bytes);
                }
                std::vector<fs::path> paths;
                for (const auto& a : allowed) paths.push_back(a.first);
                // With no paths there is nothing to ask, so an empty answer is supplied. A missing
                // answer from `inUse` is different: it means the use is unknown, and the loop
                // below then skips each trace.
                const auto held = paths.empty() ? std::optional<std::vector<fs::path>>(std::vector<fs::path>{}) : inUse(paths);
                for (const auto& [path, bytes] : allowed) {
                    if (!held || std::find(held->begin(), held->end(), path) != held->end()) continue;
                    // A trace that fails to move is left out of the sum without failing the
                    // removal. For a bundle of 100 bytes and traces of 30 and 20, with the second
                    // held, `freed` is 130.
                    if (moveToTrash(path) == 0) outcome->freed = Saturating::add(outcome->freed, bytes);
                }
            }
            return {};
        },
        this,
        [this, removal, outcome] {
            if (outcome->refused) {
                finish(removal, false, look(kFailedText));
            } else if (outcome->error != 0) {
                finish(removal, false, look(kFailedPrefix) + OsError::describe(outcome->error));
            } else {
                const std::string id = removal->app.id();
                std::erase_if(apps_, [&](const InstalledApp& a) { return a.id() == id; });
                // Recorded even when no pass is running; the next reload clears it.
                removedDuringPass_.insert(id);
                const std::string text = UninstallPresenter::fill(
                    look(kRemovedText), {removal->app.name, ByteFormat::format(outcome->freed, env_.language)});
                // The list and message are up to date before the signals go out, so a slot reading
                // the model sees the finished state.
                lastMessage_ = text;
                emit changed();
                emit removed();
                finish(removal, true, text);
            }
        },
        // What moved before the failure stays in the Trash; the list shows what is left.
        [this, removal](const std::string& error) { finish(removal, false, look(kFailedPrefix) + error); });
}

void Uninstaller::finish(std::shared_ptr<Removal> removal, bool success, const std::string& message) {
    // `done` runs while the change is still held and the removal still counted. If it starts
    // another removal, `removals_` goes from 1 to 2 and back to 1 here, so the waiting callbacks
    // stay queued for that one.
    Done done = std::move(removal->done);
    if (done) done(success, message);
    removal->change.reset();
    if (--removals_ > 0) return;
    // Taken into a local list first, so a callback that queues another one does not alter the
    // vector being walked.
    auto waiting = std::move(afterRemovals_);
    afterRemovals_.clear();
    for (auto& fn : waiting) fn();
}

bool Uninstaller::isRunning(const InstalledApp& app) const { return !env_.instances(app).empty(); }

// Runs `fn` inside this call when no removal is under way; otherwise the `finish` that brings the
// count to 0 runs it, in the order queued.
void Uninstaller::afterRemovalsFinish(std::function<void()> fn) {
    if (removals_ == 0) {
        fn();
        return;
    }
    afterRemovals_.push_back(std::move(fn));
}
