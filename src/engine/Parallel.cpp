#include "engine/Parallel.h"

#include "engine/ScanStamps.h"
#include "platform/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Parallel {

void forEach(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work, Priority priority) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                // An exception leaving a thread would end the process; it is handed to the
                // caller instead, once every thread has been joined.
                const std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };

    const bool background = priority == Priority::background;
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(threads, count);
    try {
        helpers.reserve(wanted);
        // Helpers measure for the same scan as the thread that started them.
        ScanStamps::Recording* const recording = ScanStamps::current();
        for (std::size_t t = background ? 0 : 1; t < wanted; ++t)
            helpers.emplace_back([&run, background, recording] {
                // Refused: the helper works at the caller's priority all the same.
                if (background) ThreadPriority::lowerToBackground();
                const ScanStamps::Join join(recording);
                run();
            });
    } catch (...) {
        // No thread (or no memory for one) to be had: those started and this one share the work.
    }
    if (!background || helpers.empty()) run();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace Parallel
