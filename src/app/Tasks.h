// The application's one way to run work in the background and hand its result back to the
// main thread. Every scan, clean, archive, eviction, uninstall, inspection and stored-value
// write starts here; nothing else starts a thread or posts back to the main thread.
//
// - Work runs on a thread of its own (never inside a bounded pool, where a task waiting for
//   another could wait for ever); the `Launch` given at construction starts it (tests hand in
//   one that queues or holds the work).
// - Every exception thrown by the work is caught on its thread and arrives as a failure: the
//   caller's failure handler gets its text and a line goes to standard error. Nothing a task
//   throws ends the program.
// - The result reaches the main thread only while the task's `context` object lives; a task
//   whose context was destroyed ends silently. The service itself closes its mailbox when it
//   is destroyed, so a task that ends later touches nothing of it.
// - Kinds carry the rules. `change` (a clean, the automatic clean, an archive, an eviction, an
//   uninstall) never runs beside another change: a second one is refused while one runs,
//   whether it runs as a task or holds the change through holdChange(). `store` tasks run one
//   after the other in the order they were started; flushStores() waits for them. `read` tasks
//   run side by side.
// - quit() refuses every later change and sets the flag that a running change reads before it
//   begins removing (quitToken()).
//
// Threading: a main-thread QObject. run(), start(), holdChange(), whenNoChange() and quit() are
// called on the main thread; the work runs on its own thread and touches only what it captured;
// the finishing steps run on the main thread through Qt's queue.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

class Tasks : public QObject {
    Q_OBJECT
public:
    enum class Kind { read, change, store };
    using Launch = std::function<void(std::function<void()>)>;
    // What runs on the main thread once the work is done; may be empty.
    using Finish = std::function<void()>;
    using Failed = std::function<void(const std::string& error)>;

    // The result of a task: a value, or the text of what the work threw.
    template <class R>
    struct Outcome {
        std::optional<R> value;
        std::string error;
    };

    // `launch` empty: a thread of its own per task, counted for waitForThreads().
    explicit Tasks(Launch launch = {}, QObject* parent = nullptr);
    ~Tasks() override;
    Tasks(const Tasks&) = delete;
    Tasks& operator=(const Tasks&) = delete;

    // The service of views that belong to no model (an item's inspection); never destroyed.
    static Tasks& shared();
    // Blocks until every thread started by a default launch has ended: whoever destroys the
    // application object first waits here.
    static void waitForThreads();

    // Runs `work` in the background; `done` gets its value or its failure on the main thread
    // while `context` lives. False, and nothing runs, when the kind's rules refuse it.
    template <class R>
    bool run(Kind kind, std::function<R()> work, QObject* context, std::function<void(Outcome<R>)> done) {
        auto slot = std::make_shared<std::optional<R>>();
        return start(
            kind,
            [work = std::move(work), slot]() -> Finish {
                slot->emplace(work());
                return {};
            },
            context, [done, slot] { done(Outcome<R>{std::move(*slot), {}}); },
            [done](const std::string& error) { done(Outcome<R>{std::nullopt, error}); });
    }

    // The general form: `work` returns the step to run on the main thread; then `succeeded`
    // runs there too, or `failed` with the text of what the work threw. None of them runs once
    // `context` is gone.
    bool start(Kind kind, std::function<Finish()> work, QObject* context, Finish succeeded = {}, Failed failed = {});
    // start() of one kind as a plain function, for a model below this layer (the uninstaller).
    using Runner = std::function<void(std::function<Finish()> work, QObject* context, Finish succeeded, Failed failed)>;
    Runner runner(Kind kind);

    // The change for work whose first steps run on the main thread (an uninstall waits there
    // for the application to quit): while the returned handle lives, a change runs. Empty when
    // a change runs already or the application quits. Release it on the main thread.
    std::shared_ptr<void> holdChange();
    bool changeRunning() const { return changes_ > 0; }
    // Runs `fn` on the main thread once no change runs (at once when none does).
    void whenNoChange(std::function<void()> fn);

    // For progress: a function any thread may call to run `step` on the main thread while
    // `context` lives, in the order of the calls.
    std::function<void(Finish step)> poster(QObject* context) const;

    // Quitting: later changes are refused and running work sees quitToken() set.
    void quit();
    bool quitting() const { return quitting_->load(); }
    std::shared_ptr<const std::atomic<bool>> quitToken() const { return quitting_; }

    // Blocks the calling (main) thread until every store task started so far has run.
    void flushStores();

private:
    struct Core;
    struct Job {
        Kind kind;
        QPointer<QObject> context;
        Finish succeeded;
        Failed failed;
    };

    void launch(std::uint64_t id, Kind kind, std::function<Finish()> work);
    void finished(std::uint64_t id, Finish finish, std::optional<std::string> error);
    void deliver(Job& job, Finish finish, const std::optional<std::string>& error);
    void changeEnded();

    Launch launch_;
    std::shared_ptr<Core> core_;
    std::unordered_map<std::uint64_t, Job> jobs_;
    std::uint64_t nextId_ = 1;
    int changes_ = 0;
    std::shared_ptr<std::atomic<bool>> quitting_ = std::make_shared<std::atomic<bool>>(false);
    std::deque<std::function<void()>> waiters_;
    // Store tasks waiting for the one running before them.
    std::deque<std::pair<std::uint64_t, std::function<Finish()>>> stores_;
    bool storeRunning_ = false;
};
