// Listing and walking folders the way every scanner needs it: hidden entries included,
// symbolic links reported but never followed, unreadable folders treated as empty, and deep
// walks kept on one file system. Entries come in the order the file system lists them.
// Stateless; any thread.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Directory {

// openat() that leaves access dates alone (O_NOATIME, where the file is ours), so that
// looking at a folder or reading a manifest never makes it look recently used. `flags` get
// O_CLOEXEC added.
int openQuietly(int dirFd, const char* name, int flags);

enum class Kind { file, directory, symlink, other };

struct Entry {
    std::string name;
    Kind kind = Kind::other;
};

// The direct entries of `dir` (not "." and ".."), with their kind read without following
// links; no value when the folder cannot be listed. Entries whose kind cannot be read are left
// out.
std::optional<std::vector<Entry>> list(const std::filesystem::path& dir);
// The same entries, empty when the folder cannot be listed (an unreadable folder counts as
// empty).
std::vector<Entry> entries(const std::filesystem::path& dir);

// Walks everything below `root` (not `root` itself) depth first, each folder's entry before
// its contents, calling `visit` with the entry's path and its lstat values. Folders are
// entered unless `visit` returns Step::skipChildren; Step::stop ends the walk. Links are not
// followed, other file systems not entered, unreadable folders skipped. Any depth: no
// recursion, and a bounded number of open descriptors (see FolderStack); a folder moved away
// while the walk is inside it ends the walk.
enum class Step { next, skipChildren, stop };
void walk(const std::filesystem::path& root,
          const std::function<Step(const std::filesystem::path&, const struct stat&)>& visit);

}  // namespace Directory
