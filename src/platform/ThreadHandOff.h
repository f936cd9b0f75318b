// Handing a function from one thread to another through a queue this program does not own
// (Qt's event queue). That queue's lock lives inside the Qt library, where the thread
// sanitizer cannot see it, so to the sanitizer everything the sending thread wrote before
// posting (the function's captures, the queue entry itself) would look unsynchronised with
// the receiving thread. The hand-off adds one lock of our own, taken around the posting and
// by the receiver before it touches the function, which orders the two for the sanitizer as
// the queue orders them in fact. The lock is held only while posting, never while a
// function runs.
//
// Any thread sends; the function runs on the thread that runs the task. A task the queue
// drops unrun (its receiver was destroyed) destroys the function there, ordered the same way.
#pragma once

#include <mutex>
#include <utility>

namespace ThreadHandOff {

// Recursive: the sender holds it while the queue moves and destroys copies of the task.
inline std::recursive_mutex& postingLock() {
    static std::recursive_mutex lock;
    return lock;
}

template <class Fn>
class Task {
public:
    explicit Task(Fn fn) : fn_(std::move(fn)) {}
    Task(Task&& other) noexcept : fn_((received(), std::move(other.fn_))) {}
    Task(const Task& other) : fn_((received(), other.fn_)) {}
    Task& operator=(const Task&) = delete;
    Task& operator=(Task&&) = delete;
    ~Task() { received(); }  // runs before `fn_` is destroyed

    void operator()() {
        received();
        fn_();
    }

private:
    // Taking the lock once orders this thread's use of the task after its posting.
    static void received() { const std::lock_guard seen(postingLock()); }

    Fn fn_;
};

// Calls `post` with a task that runs `fn`; `post` hands the task to the queue.
template <class Fn, class Post>
void send(Fn fn, Post&& post) {
    const std::lock_guard sending(postingLock());
    std::forward<Post>(post)(Task<Fn>(std::move(fn)));
}

}  // namespace ThreadHandOff
