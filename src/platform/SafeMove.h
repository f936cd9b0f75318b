// Moving a file or a folder without ever replacing what is at the destination. Within one
// file system it is one rename with RENAME_NOREPLACE. Across file systems (EXDEV) it is a
// copy into a hidden temporary name beside the destination (links copied as links, modes and
// times kept), flushed to disk, checked against a record of what was copied, renamed into
// place without replacing, and only then is the source removed (no links followed, no mounts
// entered) -- and only what the copy recorded and is still the same (kind, inode, size,
// modification time): whatever a program wrote into the source meanwhile stays there and the
// move reports EBUSY. On any failure before that last step the source is untouched and the
// partial copy is removed, so a full disk, a file system that cannot hold a name or a link, or
// a vanished source never loses data. Trees of any depth are walked with an explicit stack and
// a bounded number of open descriptors. What a move releases on the source's file system is
// counted: nothing for a rename, and for a copy the blocks of what it removed from the source
// (files whose last link went, and folders). Synchronous, no shared state, safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace SafeMove {

// Moves `from` to `to`. Returns 0, or the errno of the failure: EEXIST when something is
// already at `to`. `from` must have a parent chain free of symbolic links (ELOOP otherwise);
// the folder holding `to` must exist. A failure while removing the source after a finished
// copy is returned too: both copies then exist (EBUSY when the source changed during the
// move; what changed or appeared is still in the source). `released`, when given, receives the
// allocated bytes the move freed on the source's file system, whatever the result.
int move(const std::filesystem::path& from, const std::filesystem::path& to, std::int64_t* released = nullptr);

// The cross-device path of move() on its own, whatever the file systems.
int moveByCopy(const std::filesystem::path& from, const std::filesystem::path& to, std::int64_t* released = nullptr);

// renameat2 with RENAME_NOREPLACE. Where the file system does not offer the flag, a file is
// linked and then unlinked (which cannot replace), anything else renamed after checking that
// the name is free.
int renameNoReplace(int fromDir, const std::string& fromName, int toDir, const std::string& toName);

}  // namespace SafeMove
