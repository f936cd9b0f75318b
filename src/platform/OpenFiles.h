// Which folders running processes are using, read from /proc the way lsof reads it: every
// descriptor link (/proc/<pid>/fd/*), the working and root folders (cwd, root), the executable
// (exe) and the mapped files (maps) of each process we may inspect. What a process holds is
// compared with the folders by identity (device and inode of the folder and of every entry
// below it), so a process that reaches a folder through a bind mount or a container's view of
// it, where the path text differs, is seen too; and by path text, as given and resolved. A
// folder with more entries than can be indexed (two million per call) counts as in use.
//
// The answer fails closed: when the process table cannot be read at all (no /proc, or not even
// our own process is listed) there is no answer, and callers must then treat every folder as
// in use. Processes that end while they are read, and other users' processes we may not
// inspect, are skipped, as lsof skips them. The table's folder is a parameter so tests can
// point it elsewhere. Pure reads; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace OpenFiles {

// The members of `folders` that some process uses at or below the folder; no value when
// `procRoot` cannot be read.
std::optional<std::vector<std::filesystem::path>> inUse(const std::vector<std::filesystem::path>& folders,
                                                        const std::filesystem::path& procRoot = "/proc");

}  // namespace OpenFiles
