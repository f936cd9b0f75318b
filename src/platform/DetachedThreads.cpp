#include "platform/DetachedThreads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable idle;
    long count = 0;
};

// Never destroyed: a thread may still finish while static destructors run.
Running& running() {
    static auto* r = new Running;
    return *r;
}

}  // namespace

namespace DetachedThreads {

void start(std::function<void()> fn) {
    Running& r = running();
    {
        const std::lock_guard lock(r.mutex);
        ++r.count;
    }
    std::thread([fn = std::move(fn), &r]() mutable {
        fn();
        fn = nullptr;  // the captures go before the thread counts as done
        const std::lock_guard lock(r.mutex);
        if (--r.count == 0) r.idle.notify_all();
    }).detach();
}

void waitAll() {
    Running& r = running();
    std::unique_lock lock(r.mutex);
    r.idle.wait(lock, [&] { return r.count == 0; });
}

}  // namespace DetachedThreads
