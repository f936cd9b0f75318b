#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ThreadPriority {

namespace {

// getpriority() may return -1 as a value: only errno tells a failure. A failed reading counts
// as the default nice value.
int niceOf(id_t task) {
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, task);
    return errno == 0 ? value : 0;
}

id_t thisThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

int current() { return niceOf(thisThread()); }

int process() { return niceOf(static_cast<id_t>(::getpid())); }

bool lowerToBackground() {
    const int wanted = std::min(lowestPriority, process() + backgroundSteps);
    if (current() >= wanted) return true;
    return ::setpriority(PRIO_PROCESS, thisThread(), wanted) == 0;
}

}  // namespace ThreadPriority
