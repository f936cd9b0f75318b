// Real git repositories for tests that need git's own answers (ignored, tracked). The
// commands run with a fixed identity and fail the test when git does; callers skip when git
// is not installed.
#pragma once

#include "platform/Process.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testgit {

inline bool available() { return std::filesystem::exists("/usr/bin/git"); }

inline void git(const std::filesystem::path& dir, std::vector<std::string> args) {
    std::vector<std::string> all = {"-C", dir.string(), "-c", "user.name=t", "-c", "user.email=t@t"};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOptions options;
    options.droppedPrefixes = {"GIT_"};
    const auto r = Process::run("/usr/bin/git", all, 60, options);
    ASSERT_TRUE(r.succeeded()) << "git " << args.front();
}

// A repository in `dir` with everything not ignored committed, plus the `forced` paths even
// where the ignore rules match them.
inline void initAndCommit(const std::filesystem::path& dir, const std::string& gitignore,
                          std::vector<std::string> forced = {}) {
    if (!gitignore.empty()) testfs::writeText(dir / ".gitignore", gitignore);
    git(dir, {"init", "-q"});
    git(dir, {"add", "-A"});
    if (!forced.empty()) {
        forced.insert(forced.begin(), {"add", "-f", "--"});
        git(dir, forced);
    }
    git(dir, {"commit", "-q", "-m", "init"});
}

}  // namespace testgit
