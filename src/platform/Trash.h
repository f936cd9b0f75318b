// The user's Trash, as the freedesktop.org Trash specification lays it out, so that file
// managers show and restore what this product trashes. The Trash of a home folder is
// <home>/.local/share/Trash (for the home of this process, $XDG_DATA_HOME/Trash when that is
// set) with files/ and info/; an entry on another file system goes to that file system's own
// $topdir/.Trash-$uid instead. Every trashed entry first gets its info/<name>.trashinfo
// (percent-encoded original path, local deletion time), created exclusively, then is renamed
// into files/ without replacing anything: a name clash takes the next "name (n)". Nothing is
// ever copied across file systems: where no Trash on the entry's own file system can be used,
// the move fails with an error, so a move to the Trash releases no space. Synchronous, no
// shared state, safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Trash {

// The Trash folder of `home`.
std::filesystem::path folder(const std::filesystem::path& home);

// Moves `path` to the Trash of `home` (or of its own file system) and returns 0, or the errno
// of the failure (EXDEV when no Trash on the entry's file system can take it). `path` must
// have a parent chain free of symbolic links; a link at `path` is trashed as the link.
// `trashedAs`, when given, receives where the entry went.
int moveToTrash(const std::filesystem::path& path, const std::filesystem::path& home,
                std::filesystem::path* trashedAs = nullptr);

// Permanently removes every entry of the Trash folder's files/ and info/ (hidden ones too)
// and its size cache. A Trash folder, files/ or info/ that is a symbolic link is not
// followed and so not emptied; entries are removed without following links or entering
// mounts. Failures are ignored. Returns the allocated bytes the removals released (files
// whose last link went, and folders).
std::int64_t empty(const std::filesystem::path& trashFolder);

// The .trashinfo form of a path: every byte outside A-Z a-z 0-9 - _ . ~ and "/" as %XX.
std::string percentEncode(const std::string& path);

}  // namespace Trash
