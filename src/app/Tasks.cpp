// A task's work runs on its thread with only what it captured; when it ends, the thread posts
// the task's id, its finishing step and its failure to the service through the core, a small
// mailbox shared with every worker. The service closes the core when it is destroyed: closing
// and posting take the same lock, so a worker never posts to a service being destroyed, and
// Qt drops what was queued for a destroyed service. The main-thread half of every task (its
// handlers, its context) stays in `jobs_` and is never seen by a worker.
#include "app/Tasks.h"

#include "platform/ThreadHandOff.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

struct Tasks::Core {
    std::mutex mutex;
    std::condition_variable storeIdle;
    Tasks* target = nullptr;
    int storesRunning = 0;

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

void startCounted(std::function<void()> fn) {
    Running& r = running();
    {
        const std::lock_guard lock(r.mutex);
        ++r.count;
    }
    std::thread([fn = std::move(fn), &r]() mutable {
        fn();
        fn = nullptr;  // the captures go before the thread counts as ended
        const std::lock_guard lock(r.mutex);
        if (--r.count == 0) r.idle.notify_all();
    }).detach();
}

// Runs `work` and returns its finishing step, or the text of what it threw.
std::pair<Tasks::Finish, std::optional<std::string>> runCaught(const std::function<Tasks::Finish()>& work) {
    try {
        return {work(), std::nullopt};
    } catch (const std::exception& e) {
        return {{}, std::string(e.what())};
    } catch (...) {
        return {{}, std::string("unknown exception")};
    }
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

void Tasks::launch(std::uint64_t id, Kind kind, std::function<Finish()> work) {
    if (kind == Kind::store) {
        storeRunning_ = true;
        const std::lock_guard lock(core_->mutex);
        ++core_->storesRunning;
    }
    launch_([core = core_, id, kind, work = std::move(work)]() mutable {
        auto [finish, error] = runCaught(work);
        work = nullptr;
        if (kind == Kind::store) {
            const std::lock_guard lock(core->mutex);
            --core->storesRunning;
            core->storeIdle.notify_all();
        }
        core->post([id, finish = std::move(finish), error = std::move(error)](Tasks& tasks) mutable {
            tasks.finished(id, std::move(finish), std::move(error));
        });
    });
}

void Tasks::finished(std::uint64_t id, Finish finish, std::optional<std::string> error) {
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    Job job = std::move(it->second);
    jobs_.erase(it);
    deliver(job, std::move(finish), error);
    if (job.kind == Kind::change) changeEnded();
    if (job.kind == Kind::store) {
        storeRunning_ = false;
        if (!stores_.empty()) {
            auto [next, work] = std::move(stores_.front());
            stores_.pop_front();
            launch(next, Kind::store, std::move(work));
        }
    }
}

// The handlers run before a change counts as ended, so what they start next (a rescan after a
// clean) already sees the model as the change left it.
void Tasks::deliver(Job& job, Finish finish, const std::optional<std::string>& error) {
    if (error) std::fprintf(stderr, "orbelle: a background task failed: %s\n", error->c_str());
    if (!job.context) return;
    if (error) {
        if (job.failed) job.failed(*error);
        return;
    }
    if (finish) finish();
    if (job.succeeded && job.context) job.succeeded();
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
    // The running one has ended (its finishing step is still queued); the waiting ones run
    // here, in order.
    while (!stores_.empty()) {
        auto [id, work] = std::move(stores_.front());
        stores_.pop_front();
        auto [finish, error] = runCaught(work);
        const auto it = jobs_.find(id);
        if (it == jobs_.end()) continue;
        Job job = std::move(it->second);
        jobs_.erase(it);
        deliver(job, std::move(finish), error);
    }
}
