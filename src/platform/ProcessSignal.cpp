// pidfd_open pins the process: if it exits and its id is reused after that call, the /proc
// entry read below belongs to the new process (a different start time) and the signal is not
// sent; if it exits after the check, pidfd_send_signal fails instead of reaching a newcomer.
// Kernels without pidfd support refuse rather than fall back to kill().
#include "platform/ProcessSignal.h"

#include "platform/ProcFs.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace ProcessSignal {

namespace {

// Direct system calls: the C library's <sys/pidfd.h> of this toolchain lacks C linkage
// declarations for C++.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
bool pidfdTerminate(int fd) { return ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0; }

}  // namespace

bool terminate(pid_t pid, std::uint64_t expectedStart) {
    if (pid <= 1 || pid == ::getpid()) return false;
    if (::getuid() == 0 || ::geteuid() == 0) return false;
    const int fd = pidfdOpen(pid);
    if (fd < 0) return false;
    bool sent = false;
    const auto who = ProcFs::identify(pid);
    if (who && who->start == expectedStart && who->uid && *who->uid == ::getuid())
        sent = pidfdTerminate(fd);
    ::close(fd);
    return sent;
}

}  // namespace ProcessSignal
