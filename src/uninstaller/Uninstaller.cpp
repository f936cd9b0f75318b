#include "uninstaller/Uninstaller.h"

#include "engine/Parallel.h"
#include "engine/Scanner.h"
#include "platform/DetachedThreads.h"
#include "platform/OsError.h"
#include "platform/Paths.h"
#include "platform/ProcessSignal.h"
#include "platform/SystemPaths.h"
#include "platform/ThreadHandOff.h"
#include "platform/Trash.h"
#include "uninstaller/AppInventory.h"
#include "uninstaller/UninstallPresenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

struct Uninstaller::Removal {
    InstalledApp app;
    std::vector<Leftover> leftovers;
    Done done;
    std::vector<RunningApps::Instance> instances;
    int checksLeft = 0;
};

namespace {

constexpr const char* kProtectedText = "Bu bir sistem uygulaması — Quillon ona dokunmaz.";
constexpr const char* kStillRunningText = "%@ kapanmadı. Önce uygulamayı kapat, sonra tekrar dene.";
constexpr const char* kFailedText = "Kaldırılamadı.";
constexpr const char* kFailedPrefix = "Kaldırılamadı: ";
constexpr const char* kRemovedText = "%@ kaldırıldı · %@ Çöp Kutusu'na gitti";

// The full measurement of one listed or dropped application: bundle size, traces, and a
// guessed last use where none is known (it sees the traces just found).
void measureApp(InstalledApp& app) {
    const Scanner scanner{SystemPaths::userHome()};
    app.appBytes = Scanner::dirSize(app.url);
    app.leftovers = AppInventory::leftovers(app, scanner);
    if (!app.lastUsed) app.lastUsed = AppInventory::guessLastUsed(app);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
    return a + b;
}

// The parent chain resolved, the last component as given: what a rename would really move.
fs::path withResolvedParent(const fs::path& p) {
    const fs::path standard = Paths::standardize(p);
    if (!standard.has_parent_path() || standard == standard.root_path()) return standard;
    return Paths::resolveExistingPrefix(standard.parent_path()) / standard.filename();
}

// Hands `fn` to the main thread; it runs there only if the model still exists. The call is
// posted to the application object, which outlives every model, because a worker must never
// touch a model that the main thread may be destroying; the QPointer is read on the main
// thread only.
template <class Fn>
void postBack(const QPointer<Uninstaller>& self, Fn fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    ThreadHandOff::send(
        [self, fn = std::move(fn)]() mutable {
            if (self) fn(*self);
        },
        [app](auto task) { QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection); });
}

}  // namespace

Uninstaller::Uninstaller(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {
    home_ = env_.home ? Paths::standardize(*env_.home) : SystemPaths::userHome();
    if (!env_.list) env_.list = [] { return AppInventory::list(); };
    if (!env_.measure) env_.measure = measureApp;
    if (!env_.instances) env_.instances = AppInventory::instances;
    if (!env_.terminate)
        env_.terminate = [](const RunningApps::Instance& i) { return ProcessSignal::terminate(i.pid, i.start); };
    if (!env_.ended) env_.ended = [](const RunningApps::Instance& i) { return RunningApps::ended(i); };
    if (!env_.moveToTrash) {
        const fs::path home = home_;
        env_.moveToTrash = [home](const fs::path& p) { return Trash::moveToTrash(p, home); };
    }
    if (!env_.isProtected) env_.isProtected = AppInventory::isProtected;
    if (!env_.guard)
        env_.guard.emplace(home_, std::vector<std::string>{},
                           Paths::resolveExistingPrefix(SystemPaths::temporaryDirectory()));
}

Uninstaller::Uninstaller(QObject* parent) : Uninstaller(Environment{}, parent) {}

Uninstaller::~Uninstaller() = default;

std::string Uninstaller::look(const std::string& text) const { return env_.translate ? env_.translate(text) : text; }

void Uninstaller::reload() {
    loading_ = true;
    loaded_ = true;
    const std::uint64_t generation = ++generation_;
    removedDuringPass_.clear();
    emit changed();

    QPointer<Uninstaller> self(this);
    auto list = env_.list;
    auto measure = env_.measure;
    DetachedThreads::start([self, generation, list = std::move(list), measure = std::move(measure)] {
        std::vector<InstalledApp> apps = list();
        const std::size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        // Each item touches only its own element of `apps`.
        Parallel::forEach(apps.size(), threads, [&](std::size_t i) { measure(apps[i]); });
        AppInventory::sortBySize(apps);
        postBack(self, [generation, apps = std::move(apps)](Uninstaller& model) mutable {
            model.publish(generation, std::move(apps));
        });
    });
}

void Uninstaller::publish(std::uint64_t generation, std::vector<InstalledApp> apps) {
    if (generation != generation_) return;  // a newer pass runs; it alone publishes
    std::erase_if(apps, [&](const InstalledApp& a) { return removedDuringPass_.count(a.id()) > 0; });
    apps_ = std::move(apps);
    loading_ = false;
    emit changed();
}

bool Uninstaller::protectedNow(const fs::path& url, const std::string& bundleID) const {
    return env_.isProtected(url, bundleID) || env_.isProtected(withResolvedParent(url), bundleID);
}

void Uninstaller::prepare(const fs::path& path, Prepared callback) {
    std::optional<InstalledApp> app = AppInventory::load(path);
    if (app && protectedNow(app->url, app->bundleID)) {
        lastMessage_ = look(kProtectedText);
        emit changed();
        app.reset();
    }
    QPointer<Uninstaller> self(this);
    if (!app) {
        postBack(self, [callback = std::move(callback)](Uninstaller&) { callback(std::nullopt); });
        return;
    }
    auto measure = env_.measure;
    DetachedThreads::start([self, app = std::move(*app), measure = std::move(measure), callback = std::move(callback)]() mutable {
        measure(app);
        postBack(self, [app = std::move(app), callback = std::move(callback)](Uninstaller&) mutable {
            callback(std::move(app));
        });
    });
}

void Uninstaller::uninstall(const InstalledApp& app, const std::vector<Leftover>& leftovers, Done done) {
    ++removals_;
    auto removal = std::make_shared<Removal>();
    removal->app = app;
    removal->leftovers = leftovers;
    removal->done = std::move(done);
    // Only the instances running now are waited for; one started later is not seen.
    removal->instances = env_.instances(app);
    for (const auto& instance : removal->instances) env_.terminate(instance);
    removal->checksLeft = env_.checks;
    QTimer::singleShot(0, this, [this, removal] { waitForQuit(removal); });
}

void Uninstaller::waitForQuit(std::shared_ptr<Removal> removal) {
    const bool allEnded = std::all_of(removal->instances.begin(), removal->instances.end(),
                                      [&](const RunningApps::Instance& i) { return env_.ended(i); });
    if (allEnded) {
        move(std::move(removal));
    } else if (removal->checksLeft <= 0) {
        const std::string text = UninstallPresenter::fill(look(kStillRunningText), {removal->app.name});
        finish(std::move(removal), false, text);
    } else {
        --removal->checksLeft;
        QTimer::singleShot(env_.checkInterval, this, [this, removal] { waitForQuit(removal); });
    }
}

void Uninstaller::move(std::shared_ptr<Removal> removal) {
    struct Outcome {
        bool refused = false;
        int error = 0;
        std::int64_t freed = 0;
    };
    QPointer<Uninstaller> self(this);
    DetachedThreads::start([self, removal, moveToTrash = env_.moveToTrash, isProtected = env_.isProtected, guard = *env_.guard] {
        Outcome outcome;
        const InstalledApp& app = removal->app;
        // Tested again just before moving: the folder holding the bundle may have been
        // replaced by a link into a protected place since the bundle was listed.
        const fs::path bundle = withResolvedParent(app.url);
        if (isProtected(app.url, app.bundleID) || isProtected(bundle, app.bundleID)) {
            outcome.refused = true;
        } else if ((outcome.error = moveToTrash(bundle)) == 0) {
            // The traces follow only an application that is really gone.
            outcome.freed = app.appBytes;
            for (const auto& trace : removal->leftovers) {
                const auto verdict = guard.judge(trace.url);
                if (verdict.reason) continue;
                if (moveToTrash(verdict.path) == 0) outcome.freed = saturatingAdd(outcome.freed, trace.bytes);
            }
        }
        postBack(self, [removal, outcome](Uninstaller& model) {
            if (outcome.refused) {
                model.finish(removal, false, model.look(kFailedText));
            } else if (outcome.error != 0) {
                model.finish(removal, false, model.look(kFailedPrefix) + OsError::describe(outcome.error));
            } else {
                const std::string id = removal->app.id();
                std::erase_if(model.apps_, [&](const InstalledApp& a) { return a.id() == id; });
                model.removedDuringPass_.insert(id);
                const std::string text = UninstallPresenter::fill(
                    model.look(kRemovedText),
                    {removal->app.name, ByteFormat::format(outcome.freed, model.env_.language)});
                model.lastMessage_ = text;
                emit model.changed();
                model.finish(removal, true, text);
            }
        });
    });
}

void Uninstaller::finish(std::shared_ptr<Removal> removal, bool success, const std::string& message) {
    Done done = std::move(removal->done);
    if (done) done(success, message);
    if (--removals_ > 0) return;
    auto waiting = std::move(afterRemovals_);
    afterRemovals_.clear();
    for (auto& fn : waiting) fn();
    emit removalsFinished();
}

bool Uninstaller::isRunning(const InstalledApp& app) const { return !env_.instances(app).empty(); }

void Uninstaller::afterRemovalsFinish(std::function<void()> fn) {
    if (removals_ == 0) {
        fn();
        return;
    }
    afterRemovals_.push_back(std::move(fn));
}
