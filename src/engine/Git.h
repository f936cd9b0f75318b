// Asking git about repositories found on the user's disk. Such a repository is data, not a
// program we trust: its configuration can name commands (core.fsmonitor, hooks, a pager) that
// git would start as the user, and variables we inherited (GIT_DIR, GIT_WORK_TREE,
// GIT_INDEX_FILE, ...) can make git answer about another repository than the one we found.
// So every git call of the product goes through run(): git from the tool folders, in the work
// tree we name, with no inherited GIT_* variable, no fsmonitor, hooks that lead nowhere, no
// implicitly found bare repository, no pager and no optional index writes.
//
// Stateless; safe from any thread. Each call blocks its thread while git runs.
#pragma once

#include "platform/Process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Git {

namespace fs = std::filesystem;

// Runs git in `workTree` with `args` and `input` on its standard input. Not launched when no
// git is installed.
ProcessResult run(const fs::path& workTree, const std::vector<std::string>& args, double timeout,
                  std::string input = {});

// The git work tree holding `path`, found as git finds it: the nearest folder above it (the
// path itself not included) that holds a ".git" entry. Parent links are resolved first, so the
// answer is a resolved path.
std::optional<fs::path> workTreeAbove(const fs::path& path);

// The first repository found at or below `folder`, at any depth: a folder holding a ".git"
// entry (a link or a file too) or a bare repository. Read from the file system only, never
// through git; links are not followed, other file systems not entered. A folder that cannot be
// read below counts as holding none, as it cannot be walked for removal either.
std::optional<fs::path> repositoryAtOrBelow(const fs::path& folder);

// Of `folders`, in their order, those that belong to no repository's source: the ones in no
// work tree, and the ones git reports ignored (a folder holding a tracked file never is). A
// work tree whose answer cannot be read (no git, a time-out, a broken repository) keeps none
// of its folders: a question we cannot answer never makes a folder deletable.
std::vector<fs::path> outsideSource(const std::vector<fs::path>& folders);

}  // namespace Git
