// A call that spreads independent work items over a few threads of its own and returns only
// when every thread it started has ended, on every path: also when an item throws, and also
// when no further thread can be started. The work and everything it captures by reference
// therefore never outlive the call.
//
// Threads: the calling thread works too, unless the work runs in the background; helpers claim
// items through an atomic counter. Each item must touch only its own results (or lock what it
// shares). Helpers record their measurements into the scan recording of the calling thread
// (ScanStamps).
#pragma once

#include <cstddef>
#include <functional>

namespace Parallel {

enum class Priority {
    // The helpers run at the caller's priority, and the caller works beside them.
    same,
    // Every item runs on a helper below the process's priority (ThreadPriority), and so does
    // every thread or process an item starts; the caller only waits. Only when no helper can be
    // started does the caller do the work itself, at its own priority.
    background,
};

// Runs work(0) .. work(count - 1), each at most once, on up to `threads` threads: the calling
// thread and `threads - 1` helpers, or `threads` helpers in the background. A helper that
// cannot be started leaves its share to the others. Once an item throws, no further item
// starts; the items already running end, and then the first exception is rethrown here.
void forEach(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work,
             Priority priority = Priority::same);

}  // namespace Parallel
