// A child process that uses something in a folder (holds a file open, works in it, runs a
// program from it) until destroyed: `script` runs under /bin/sh with the folder as $1, and the
// constructor returns once /proc/<pid>/<procEntry> points into the folder. For tests of what
// counts as "in use". Single-threaded use from the test body.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

extern char** environ;

namespace testfs {

class HoldingProcess {
public:
    HoldingProcess(const std::filesystem::path& folder, const std::string& script, const std::string& procEntry) {
        const std::string f = folder.string();
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), "sh", f.c_str(), nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = -1;
            ADD_FAILURE() << "cannot start /bin/sh";
            return;
        }
        const std::filesystem::path entry = "/proc/" + std::to_string(pid_) + "/" + procEntry;
        for (int i = 0; i < 500; ++i) {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::read_symlink(entry, ec);
            if (!ec && target.native().rfind(f, 0) == 0) return;
            ::usleep(10'000);
        }
        ADD_FAILURE() << "the child never used " << folder;
    }
    ~HoldingProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace testfs
