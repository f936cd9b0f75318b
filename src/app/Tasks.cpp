// A task's work runs on its thread with only what it captured; when it ends, the thread posts
// the task's id, its finishing step and its failure to the service through the core, a small
// mailbox shared with every worker. The service closes the core when it is destroyed: closing
// and posting take the same lock, so a worker never posts to a service being destroyed, and
// Qt drops what was queued for a destroyed service. The main-thread half of every task (its
// handlers, its context) stays in `jobs_` and is never seen by a worker.
//
// Nothing may leave the service waiting for ever: a thread that cannot be started and a
// finishing step or handler that throws on the main thread end their task as a failure, with
// its change, its place among the stores and its count for waitForThreads() given back.
#include "app/Tasks.h"

#include "platform/ThreadHandOff.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

struct Tasks::Core {
    struct Outcome {
        std::uint64_t id;
        Finish finish;
        std::optional<std::string> error;
    };

    std::mutex mutex;
    std::condition_variable storeIdle;
    Tasks* target = nullptr;
    int storesRunning = 0;
    // The ended store task's outcome until the main thread takes it: from the queue, or
    // earlier in flushStores(), which must deliver it before the stores behind it.
    std::optional<Outcome> storeOutcome;

    void storeEnded(Outcome outcome) {
        {
            const std::lock_guard lock(mutex);
            storeOutcome = std::move(outcome);
            --storesRunning;
            storeIdle.notify_all();
        }
        post([](Tasks& tasks) {
            if (auto o = tasks.core_->takeStoreOutcome()) tasks.finished(o->id, std::move(o->finish), std::move(o->error));
        });
    }
    std::optional<Outcome> takeStoreOutcome() {
        const std::lock_guard lock(mutex);
        return std::exchange(storeOutcome, std::nullopt);
    }

    // Delivers a task's outcome on the main thread and forgets the task; its kind, or nothing
    // when it was unknown.
    static std::optional<Kind> complete(Tasks& tasks, std::uint64_t id, Finish finish, const std::optional<std::string>& error) {
        const auto it = tasks.jobs_.find(id);
        if (it == tasks.jobs_.end()) return std::nullopt;
        Job job = std::move(it->second);
        tasks.jobs_.erase(it);
        tasks.deliver(job, std::move(finish), error);
        return job.kind;
    }

    void post(std::function<void(Tasks&)> fn) {
        const std::lock_guard lock(mutex);
        if (target == nullptr) return;
        Tasks* to = target;
        ThreadHandOff::send([to, fn = std::move(fn)] { fn(*to); },
                            [to](auto task) { QMetaObject::invokeMethod(to, std::move(task), Qt::QueuedConnection); });
    }
};

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable idle;
    long count = 0;
};

// Never destroyed: a thread may still end while static destructors run.
Running& running() {
    static auto* r = new Running;
    return *r;
}

void countEnded(Running& r) {
    const std::lock_guard lock(r.mutex);
    if (--r.count == 0) r.idle.notify_all();
}

void startCounted(std::function<void()> fn) {
    Running& r = running();
    {
        const std::lock_guard lock(r.mutex);
        ++r.count;
    }
    try {
        std::thread([fn = std::move(fn), &r]() mutable {
            fn();
            fn = nullptr;  // the captures go before the thread counts as ended
            countEnded(r);
        }).detach();
    } catch (...) {
        countEnded(r);  // no thread: nothing to wait for
        throw;
    }
}

// The text of the exception in flight (called inside a catch block).
std::string currentError() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Runs `fn`; the text of what it threw, if it threw.
template <class Fn>
std::optional<std::string> attempt(Fn&& fn) {
    try {
        fn();
        return std::nullopt;
    } catch (...) {
        return currentError();
    }
}

// Runs `work` and returns its finishing step, or the text of what it threw.
std::pair<Tasks::Finish, std::optional<std::string>> runCaught(const std::function<Tasks::Finish()>& work) {
    Tasks::Finish finish;
    auto error = attempt([&] { finish = work(); });
    return {std::move(finish), std::move(error)};
}

}  // namespace

Tasks::Tasks(Launch launch, QObject* parent)
    : QObject(parent), launch_(launch ? std::move(launch) : Launch(startCounted)), core_(std::make_shared<Core>()) {
    core_->target = this;
}

Tasks::~Tasks() {
    const std::lock_guard lock(core_->mutex);
    core_->target = nullptr;
}

Tasks& Tasks::shared() {
    static auto* tasks = new Tasks;
    return *tasks;
}

void Tasks::waitForThreads() {
    Running& r = running();
    std::unique_lock lock(r.mutex);
    r.idle.wait(lock, [&] { return r.count == 0; });
}

bool Tasks::start(Kind kind, std::function<Finish()> work, QObject* context, Finish succeeded, Failed failed) {
    if (kind == Kind::change) {
        if (changes_ > 0 || quitting()) return false;
        ++changes_;
    }
    const std::uint64_t id = nextId_++;
    jobs_.emplace(id, Job{kind, context, std::move(succeeded), std::move(failed)});
    if (kind == Kind::store && storeRunning_) {
        stores_.emplace_back(id, std::move(work));
        return true;
    }
    launch(id, kind, std::move(work));
    return true;
}

// A task whose thread cannot be started (the system is out of threads) fails like a task that
// threw, through the same way back, so its change and its place among the stores are given
// back and nothing waits for a thread that never ran.
void Tasks::launch(std::uint64_t id, Kind kind, std::function<Finish()> work) {
    if (kind == Kind::store) {
        storeRunning_ = true;
        const std::lock_guard lock(core_->mutex);
        ++core_->storesRunning;
    }
    const auto notStarted = attempt([&] {
        launch_([core = core_, id, kind, work = std::move(work)]() mutable {
            auto [finish, error] = runCaught(work);
            work = nullptr;
            if (kind == Kind::store) {
                core->storeEnded({id, std::move(finish), std::move(error)});
                return;
            }
            core->post([id, finish = std::move(finish), error = std::move(error)](Tasks& tasks) mutable {
                tasks.finished(id, std::move(finish), std::move(error));
            });
        });
    });
    if (!notStarted) return;
    const std::string error = "the task could not be started: " + *notStarted;
    if (kind == Kind::store) {
        core_->storeEnded({id, {}, error});
        return;
    }
    core_->post([id, error](Tasks& tasks) { tasks.finished(id, {}, error); });
}

void Tasks::finished(std::uint64_t id, Finish finish, std::optional<std::string> error) {
    const std::optional<Kind> kind = Core::complete(*this, id, std::move(finish), error);
    if (kind == Kind::change) changeEnded();
    if (kind == Kind::store) {
        storeRunning_ = false;
        if (!stores_.empty()) {
            auto [next, work] = std::move(stores_.front());
            stores_.pop_front();
            launch(next, Kind::store, std::move(work));
        }
    }
}

// The handlers run before a change counts as ended, so what they start next (a rescan after a
// clean) already sees the model as the change left it. A finishing step or handler that throws
// here, on the main thread, is the task's failure: it must not end the program.
void Tasks::deliver(Job& job, Finish finish, const std::optional<std::string>& workError) {
    std::optional<std::string> error = workError;
    if (!error && job.context) error = attempt([&] {
        if (finish) finish();
        if (job.succeeded && job.context) job.succeeded();
    });
    if (error) std::fprintf(stderr, "orbelle: a background task failed: %s\n", error->c_str());
    if (!error || !job.context || !job.failed) return;
    if (const auto alsoFailed = attempt([&] { job.failed(*error); }))
        std::fprintf(stderr, "orbelle: handling a failed task failed: %s\n", alsoFailed->c_str());
}

Tasks::Runner Tasks::runner(Kind kind) {
    return [this, kind](std::function<Finish()> work, QObject* context, Finish succeeded, Failed failed) {
        start(kind, std::move(work), context, std::move(succeeded), std::move(failed));
    };
}

std::shared_ptr<void> Tasks::holdChange() {
    if (changes_ > 0 || quitting()) return nullptr;
    ++changes_;
    QPointer<Tasks> self(this);
    return std::shared_ptr<void>(new char(0), [self](void* held) {
        delete static_cast<char*>(held);
        if (self) self->changeEnded();
    });
}

void Tasks::changeEnded() {
    --changes_;
    // A waiter may start the next change (the eviction after an archive); the ones behind it
    // then wait for that one too.
    while (changes_ == 0 && !waiters_.empty()) {
        std::function<void()> fn = std::move(waiters_.front());
        waiters_.pop_front();
        fn();
    }
}

void Tasks::whenNoChange(std::function<void()> fn) {
    if (!fn) return;
    if (changes_ == 0) {
        fn();
        return;
    }
    waiters_.push_back(std::move(fn));
}

std::function<void(Tasks::Finish)> Tasks::poster(QObject* context) const {
    return [core = core_, context = QPointer<QObject>(context)](Finish step) {
        core->post([context, step = std::move(step)](Tasks&) {
            if (context) step();
        });
    };
}

void Tasks::quit() { quitting_->store(true); }

void Tasks::flushStores() {
    {
        std::unique_lock lock(core_->mutex);
        core_->storeIdle.wait(lock, [this] { return core_->storesRunning == 0; });
    }
    // The running one has ended: its finishing step lands first (the queue then finds it
    // taken), then the waiting ones run here, in order. A store a handler starts meanwhile
    // queues behind them.
    storeRunning_ = true;
    if (auto o = core_->takeStoreOutcome()) Core::complete(*this, o->id, std::move(o->finish), o->error);
    while (!stores_.empty()) {
        auto [id, work] = std::move(stores_.front());
        stores_.pop_front();
        auto [finish, error] = runCaught(work);
        Core::complete(*this, id, std::move(finish), error);
    }
    storeRunning_ = false;
}
