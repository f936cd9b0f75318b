// Asking another process of the user to end (SIGTERM), safely against process-id reuse.
//
// The target is pinned with a pidfd first; only then is it checked that it is still the
// process that was seen (same start time) and that it belongs to the user, so a pid that was
// reused by an unrelated process in between is never signalled. Refused outright: pid 1 and
// below, our own process, and any request while we run as root (root could signal anyone, so
// a mistake would reach system services). Blocking but quick; safe from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace ProcessSignal {

// True when SIGTERM was delivered to the process `pid` whose start time (field 22 of its
// stat file) is `expectedStart`.
bool terminate(pid_t pid, std::uint64_t expectedStart);

}  // namespace ProcessSignal
